#!/usr/bin/env bash
# For a throw-away machine only (CI, as root): builds the Debian package from
# build/, installs it with apt as a user would, and runs what it installed:
# lv2ls finds the plug-in on the default LV2 path, and kt40-render from the
# PATH renders FLAC.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ "$(id -u)" -ne 0 ]; then
    echo "install_package.sh installs into /: run it as root on a throw-away machine" >&2
    exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cpack --config "$root/build/CPackConfig.cmake" -B "$work" > "$work/cpack.log" || { cat "$work/cpack.log"; exit 1; }
DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "$work"/*.deb

uri=$(sed -n 's/^set(KT40_LV2_URI *"\(.*\)")$/\1/p' "$root/plugin/Identity.cmake")
env -u LV2_PATH lv2ls | grep -qx "$uri" || { echo "FAIL: lv2ls does not list $uri" >&2; exit 1; }
[ "$(command -v kt40-render)" = /usr/bin/kt40-render ] || { echo "FAIL: kt40-render is not /usr/bin/kt40-render" >&2; exit 1; }
(cd "$work" && HOME=$work kt40-render --demo --threshold -18 demo.flac > /dev/null && flac -s -t demo.flac) \
    || { echo "FAIL: the installed kt40-render" >&2; exit 1; }
echo "the package installs; lv2ls lists $uri; kt40-render renders FLAC from the PATH"

#!/usr/bin/env bash
# Builds the Debian package with cpack and inspects it: the files under /usr,
# the control fields, dependencies found in the binaries, and lintian.
#   package_test.sh <build> <version> [<Debian architecture> <machine>]
# A cross build names the machine it is for (arm64 aarch64); else this one's.
set -u
build=$1 version=$2
deb_arch=${3:-$(dpkg --print-architecture)} machine=${4:-$(uname -m)}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

passed=0 failed=0
check() { # description, then a command that must succeed
    local what=$1; shift
    if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAIL: $what"; fi
}
equals() { [ "$1" = "$2" ] || { echo "  got '$1', expected '$2'"; return 1; }; }
matches() { grep -Eq "$2" <<< "$1" || { echo "  '$1' does not match $2"; return 1; }; }
same_lines() { diff <(echo "$1") <(echo "$2") > /dev/null || { diff <(echo "$1") <(echo "$2") | sed 's/^/  /'; return 1; }; }

cpack --config "$build/CPackConfig.cmake" -B "$work" > cpack.log 2>&1 || { cat cpack.log; echo "FAIL: cpack"; exit 1; }
deb=$(ls "$work"/*.deb)
field() { dpkg-deb -f "$deb" "$1"; }

check "the package's files" same_lines "$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort)" \
    "$(sed "s|@ARCH@|$machine|; s|^|./usr/|" "$here/install_files.txt" | sort)"
check "nothing outside /usr" equals "$(dpkg-deb -c "$deb" | awk '{ print $6 }' | grep -v '^\./$' | grep -v '^\./usr/')" ""
check "package name" equals "$(field Package)" quillon-kt40-compressor
check "version" equals "$(field Version)" "$version"
check "architecture" equals "$(field Architecture)" "$deb_arch"
check "section" equals "$(field Section)" sound
check "maintainer with an address" matches "$(field Maintainer)" '^Quillon Audio <[^@ ]+@[^@ ]+>$'
description=$(field Description)
check "a one-line summary" matches "$(head -n 1 <<< "$description")" '^[a-z].{20,79}$'
check "a long description" matches "$(tail -n +2 <<< "$description" | wc -l)" '^([3-9]|[1-9][0-9]+)$'
for library in libc6 libasound2 libflac12 libvorbisfile3 libfreetype6; do
    check "depends on $library, found in the binaries" matches "$(field Depends)" "(^|, )$library( |,|$)"
done
# The pictures of the three plug-in binaries compress about once (plugin/install/RepackDeb.cmake).
check "the package is at most 15 MB" matches "$(stat -c %s "$deb")" '^([0-9]{1,7}|1[0-4][0-9]{6}|15000000)$'
# Installed-Size counts KiB: 40 MB is 39062 of them.
check "it installs at most 40 MB" matches "$(field Installed-Size)" '^([0-9]{1,4}|[1-2][0-9]{4}|3[0-8][0-9]{3}|390[0-5][0-9]|3906[0-2])$'
dpkg-deb -x "$deb" root
check "the binaries are stripped" equals "$(find root -type f \( -name '*.so' -o -path '*/bin/*' \) -exec file {} + | grep -c 'not stripped')" 0
check "the binaries are for $machine" equals "$(find root -type f \( -name '*.so' -o -path '*/bin/*' \) -exec file {} + | grep -c "ELF 64-bit.*$(echo "$machine" | sed 's/x86_64/x86-64/; s/aarch64/ARM aarch64/')")" \
    "$(find root -type f \( -name '*.so' -o -path '*/bin/*' \) | wc -l)"

lintian --fail-on error "$deb" > lintian.log 2>&1
check "lintian reports no errors" equals "$?" 0
grep -E '^[EW]: ' lintian.log | sed 's/^/  lintian: /'

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]

#!/usr/bin/env bash
# Cross-builds the product for 64-bit ARM Linux (cmake/aarch64-linux-gnu.cmake)
# into build-arm64/: the LV2 and VST3 bundles, the Standalone and kt40-render,
# warnings fatal, and the arm64 Debian package. Then checks it under qemu: the
# package as the amd64 one is checked (files, fields, lintian), the renderer
# writing the same files as the amd64 one byte for byte, and real hosts
# running the arm64 plug-ins. Run after scripts/build.sh: its kt40-render is
# the amd64 side. Run as root or with sudo: it adds the arm64 architecture to
# dpkg and installs the arm64 libraries the build links.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-arm64
amd64=$root/build
"$root/scripts/setup.sh"

as_root=()
if [ "$(id -u)" -ne 0 ]; then
    as_root=(sudo)
fi

# The cross compiler, qemu, and the arm64 builds of what the amd64 build links
# (JUCE's X11, ALSA and FreeType, the codecs, JACK, lilv for the host check).
packages=(
    g++-aarch64-linux-gnu qemu-user-static
    libasound2-dev:arm64 libfreetype-dev:arm64 libfontconfig-dev:arm64 libgl-dev:arm64
    libx11-dev:arm64 libxext-dev:arm64 libxinerama-dev:arm64 libxrandr-dev:arm64 libxcursor-dev:arm64 libxtst-dev:arm64
    libflac-dev:arm64 libvorbis-dev:arm64 libogg-dev:arm64 libpng-dev:arm64 libjpeg62-turbo-dev:arm64 zlib1g-dev:arm64
    libjack-jackd2-dev:arm64 liblilv-dev:arm64
)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2> /dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ]; then
    if ! dpkg --print-foreign-architectures | grep -qx arm64; then
        "${as_root[@]}" dpkg --add-architecture arm64
    fi
    "${as_root[@]}" apt-get update
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKT40_WERROR=ON \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/aarch64-linux-gnu.cmake" \
    -DKT40_BUILD_TESTS=OFF -DKT40_BUILD_BENCHMARKS=OFF "$@" > /dev/null
cmake --build "$build"
(cd "$build" && cpack -G DEB > /dev/null)
echo "arm64: $(cd "$build" && ls quillon-kt40-compressor_*_arm64.deb)"

failed=0
version=$(sed -n 's/^set(KT40_VERSION *"\(.*\)")/\1/p' "$root/plugin/Identity.cmake")
echo "arm64 package:"
bash "$root/tests/package_test.sh" "$build" "$version" arm64 aarch64 || failed=1
bash "$root/tests/arm64/rounding_check.sh" "$amd64" "$build" || failed=1
bash "$root/tests/arm64/hosts_check.sh" "$build" "$amd64" || failed=1

[ "$failed" -eq 0 ] && echo "the arm64 build passed its checks"
exit "$failed"

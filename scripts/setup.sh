#!/usr/bin/env bash
# Installs what building and testing need on Debian 12. Run as root or with sudo.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config python3
    juce-modules-source                      # JUCE 7.0.5 with its CMake config; pulls X11, ALSA, freetype
    libgtest-dev libgmock-dev libbenchmark-dev
    lilv-utils lv2-dev jalv jackd2           # real LV2 hosts for the host tests
    ardour lv2file                           # Ardour 7 (ardour7-lua runs its sessions headless); a plain LV2 host that renders files
    liblilv-dev sordi                        # our own lilv host test; lv2_validate needs sordi
    libjack-jackd2-dev                       # JACK headers for the Standalone (libjack loaded at run time) and the JACK test client
    xvfb xauth                               # a display for GUI tests
    libxtst-dev xdotool                      # real pointer events for the host tests
    fontconfig fonts-dejavu-core             # text in rendered pictures
    clang libclang-rt-14-dev                 # libFuzzer and sanitizers for scripts/fuzz.sh
    flac vorbis-tools                        # reference FLAC and Ogg Vorbis coders for the renderer test
    lintian                                  # checks the Debian package in its test
    g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine64   # the DSP cross-built for Windows and run under Wine
    nsis                                     # makensis, for the Windows installer
    dpkg-dev                                 # apt-get source unpacks Debian's sources for scripts/windows-deps.sh
    time                                     # peak memory in benchmarks/render_memory.sh
    strace                                   # which files a process opens, for the font test
)

as_root=()
if [ "$(id -u)" -ne 0 ]; then
    as_root=(sudo)
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ "${#missing[@]}" -gt 0 ]; then
    "${as_root[@]}" apt-get update
    # jackd2 asks about realtime priority unless told not to.
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi

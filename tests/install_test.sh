#!/usr/bin/env bash
# cmake --install into a scratch prefix: exactly the expected files, the LV2
# bundle found there by lv2ls, the installed renderer running, its manual page
# naming the options --help names, and a desktop entry whose program and icon
# are installed.
set -u
build=$1 uri=$2 name=$3
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
export HOME=$work
prefix=$work/prefix

passed=0 failed=0
check() { # description, then a command that must succeed
    local what=$1; shift
    if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAIL: $what"; fi
}
equals() { [ "$1" = "$2" ] || { echo "  got '$1', expected '$2'"; return 1; }; }
same_lines() { diff <(echo "$1") <(echo "$2") > /dev/null || { diff <(echo "$1") <(echo "$2") | sed 's/^/  /'; return 1; }; }

cmake --install "$build" --prefix "$prefix" > install.log 2>&1 || { cat install.log; echo "FAIL: cmake --install"; exit 1; }

check "the installed files" same_lines "$(cd "$prefix" && find . ! -type d | sed 's|^\./||' | sort)" \
    "$(sed "s/@ARCH@/$(uname -m)/" "$here/install_files.txt" | sort)"
check "lv2ls finds the plug-in at the prefix" equals "$(LV2_PATH=$prefix/lib/lv2 lv2ls)" "$uri"

render=$prefix/bin/kt40-render
python3 -W ignore "$here/wavtool.py" make in.wav 2 48000 0.25 wav
check "the installed renderer renders to FLAC" "$render" --threshold -12 in.wav out.flac
check "its FLAC is sound" flac -s -t out.flac
options() { grep -oE -- '--[a-z][a-z-]*' | sort -u; }
check "the manual page names the options --help names" same_lines \
    "$(gzip -dc "$prefix/share/man/man1/kt40-render.1.gz" | sed 's/\\-/-/g' | options)" "$("$render" --help | options)"

entry=$prefix/share/applications/quillon-kt40-compressor.desktop
field() { sed -n "s/^$1=//p" "$entry"; }
check "the desktop entry's name" equals "$(field Name)" "$name"
check "the desktop entry's program is installed" test -x "$prefix/bin/$(field Exec)"
for size in 48 128 256; do
    icon=$prefix/share/icons/hicolor/${size}x$size/apps/$(field Icon).png
    check "the ${size} px icon" equals "$(python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); print(d[:8]==b"\x89PNG\r\n\x1a\n", *struct.unpack(">II", d[16:24]))' "$icon")" \
        "True $size $size"
done

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]

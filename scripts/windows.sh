#!/usr/bin/env bash
# Cross-builds the product for 64-bit Windows (MinGW-w64,
# cmake/mingw-w64-x86_64.cmake) into build-windows/, packs the ZIP archive and
# makes the installer, and checks the result under Wine on a virtual display:
# the renderer against the Linux build's over a table of settings (the same
# numbers, bit for bit), the VST3 contract in a cross-built JUCE host, the AAX
# module's entry points and version resource, the Standalone starting and
# quitting (its settings taken over into the product folder), the stored-path
# check, that nothing imports more than Windows' own DLLs, and the installer
# installing, upgrading and uninstalling (tests/windows/installer_check.sh).
# Run after scripts/build.sh: its kt40-render is the Linux side and its
# kt40-icon cuts the Standalone's icon and the installer's side picture.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
deps=$(bash "$root/scripts/windows-deps.sh" | tail -1)
build=$root/build-windows
linux=$root/build

icon=$linux/install-files/icons/256/quillon-kt40-compressor.png
sidebar=$linux/install-files/installer-sidebar.bmp
{ [ -f "$icon" ] && [ -f "$sidebar" ]; } || cmake --build "$linux" --target kt40-install-files > /dev/null
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKT40_WERROR=ON \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DKT40_WINDOWS_DEPS="$deps" \
    -DKT40_STANDALONE_ICON="$icon" -DKT40_INSTALLER_SIDEBAR="$sidebar" "$@" > /dev/null
cmake --build "$build"
(cd "$build" && cpack -G ZIP > /dev/null)
cmake --build "$build" --target kt40-installer > /dev/null

wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
work=$(mktemp -d)
display_pid=
cleanup() {
    # Wine's server outlives the programs it ran: stop it before its prefix goes.
    "$wineserver" -k 2> /dev/null || true
    [ -n "$display_pid" ] && kill "$display_pid" 2> /dev/null
    rm -rf "$work"
}
trap cleanup EXIT
export WINEPREFIX=$work/wine WINEDEBUG=-all
# No Mono or Gecko installer prompts in a fresh prefix.
export WINEDLLOVERRIDES="mscoree,mshtml="

# A display of our own (the Standalone and JUCE's message loop want one).
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3> "$work/display" 2> /dev/null &
display_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(cat "$work/display")

failed=0
fail() { echo "FAIL: $*"; failed=1; }

bundle=$build/plugin/KT40Compressor_artefacts/Release/VST3/QuillonKT40Compressor.vst3
vst3=$bundle/Contents/x86_64-win/QuillonKT40Compressor.vst3
standalone=$build/plugin/KT40Compressor_artefacts/Release/Standalone/QuillonKT40Compressor.exe
render=$build/tools/kt40-render.exe
aax="$build/AAX/Quillon KT-40 Compressor.aaxplugin/Contents/x64/Quillon KT-40 Compressor.aaxplugin"

# Nothing but Windows' own DLLs: no MinGW run-time to ship. Only the entry points exported.
system_dlls='advapi32|kernel32|shell32|shlwapi|user32|version|wininet|winmm|ws2_32|wsock32|msvcrt|ole32|oleaut32|gdi32|comdlg32|imm32|rpcrt4|dwmapi|opengl32|crypt32|setupapi|iphlpapi|dxgi|d2d1|dwrite|d3d11|ntdll|uxtheme|dsound|mfplat|avrt'
exports() { x86_64-w64-mingw32-objdump -p "$1" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' | sed -n 's/^\s*\[ *[0-9]*\] //p' | sort | tr '\n' ' '; }
for binary in "$vst3" "$standalone" "$render" "$aax" "$build/kt40-file-reference-check.exe"; do
    imports=$(x86_64-w64-mingw32-objdump -p "$binary" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
    foreign=$(grep -Evx "($system_dlls)\.dll" <<< "$imports" || true)
    [ -z "$foreign" ] || fail "$(basename "$binary") imports $(echo $foreign)"
done
[ "$(exports "$vst3")" = "ExitDll GetPluginFactory InitDll " ] || fail "the VST3 exports $(exports "$vst3")"
[ "$(exports "$aax")" = "ACFCanUnloadNow ACFGetClassFactory ACFGetSDKVersion ACFRegisterComponent ACFRegisterPlugin ACFShutdown ACFStartup " ] \
    || fail "the AAX module exports $(exports "$aax")"

# The renderers on both systems: the same file, byte for byte.
cases=(
    ""
    "--threshold -12"
    "--threshold -12 --mode limit"
    "--threshold -12 --thd 50"
    "--threshold -18 --thd 100 --mode limit"
    "--threshold -12 --input-gain 12"
    "--threshold -6 --input-gain 12 --thd 100"
    "--threshold -12 --input-gain 12 --thd 50 --mode limit --block 64"
    "--threshold -12 --thd 100 --block 1"
    "--threshold -24 --input-gain 12 --mode limit --block 1000"
    "--preset Limiter --makeup 6"
    "--threshold -12 --at 7.5 --threshold -3 --thd 100"
)
mkdir "$work/linux" "$work/windows"
for c in "${cases[@]}"; do
    read -r -a options <<< "$c"
    # The same relative name on both sides, so the reports name the same output.
    (cd "$work/linux" && "$linux/tools/kt40-render" "${options[@]}" --demo out.wav > report.txt)
    (cd "$work/windows" && "$wine" "$render" "${options[@]}" --demo out.wav 2> error.txt | tr -d '\r' > report.txt) \
        || { cat "$work/windows/error.txt"; fail "the Windows renderer ($c)"; continue; }
    if cmp -s "$work/linux/out.wav" "$work/windows/out.wav"; then
        echo "renderer, ${c:-defaults}: the same output on both systems"
    else
        fail "renderer, ${c:-defaults}: the outputs differ"
    fi
    cmp -s "$work/linux/report.txt" "$work/windows/report.txt" || fail "renderer, ${c:-defaults}: the reports differ"
done

# The datasheet's measurements: the same numbers on both systems.
(cd "$work/linux" && "$linux/tools/kt40-render" --threshold -18 --thd 50 --datasheet sheet.png > /dev/null)
(cd "$work/windows" && "$wine" "$render" --threshold -18 --thd 50 --datasheet sheet.png > /dev/null 2>&1) \
    || fail "the Windows renderer's datasheet"
if cmp -s "$work/linux/sheet.json" "$work/windows/sheet.json"; then
    echo "datasheet: the same measurements on both systems"
else
    fail "datasheet: the measurements differ"
fi

# A file in and out, with a FLAC on the way (the codecs built for Windows).
"$wine" "$render" --threshold -12 --demo "$work/windows.flac" > /dev/null || fail "the Windows renderer writes FLAC"
"$linux/tools/kt40-render" --threshold -12 --demo "$work/linux.flac" > /dev/null
"$linux/tools/kt40-render" --bypass "$work/windows.flac" "$work/from-windows.wav" > /dev/null
"$linux/tools/kt40-render" --bypass "$work/linux.flac" "$work/from-linux.wav" > /dev/null
cmp -s "$work/from-windows.wav" "$work/from-linux.wav" || fail "the FLAC files differ in their samples"
"$wine" "$render" --bypass "$work/linux.flac" "$work/windows-read.wav" > /dev/null || fail "the Windows renderer reads FLAC"
cmp -s "$work/windows-read.wav" "$work/from-linux.wav" || fail "the Windows renderer reads FLAC differently"

# JUCE's VST3 hosting on Windows, the same checks as on Linux.
"$linux/tools/kt40-render" --demo --input-gain 6 --threshold -18 --thd 20 --makeup 3 --block 512 "$work/contract.wav" > /dev/null
"$wine" "$build/kt40-vst3-contract_artefacts/Release/kt40-vst3-contract.exe" "$vst3" "$work/contract.wav" 2>&1 \
    | tr -d '\r' > "$work/contract.txt" || true
grep -v '^PASS' "$work/contract.txt" | tail -n 40
if grep -qx "0 failed" "$work/contract.txt"; then
    echo "VST3: $(grep -c '^PASS' "$work/contract.txt") contract checks passed in JUCE's hosting on Windows"
else
    fail "the VST3 contract"
fi

# The AAX module, as a host loads it, with its version resource.
version=$(sed -n 's/^set(KT40_VERSION *"\(.*\)")/\1/p' "$root/plugin/Identity.cmake")
"$wine" "$build/kt40-aax-module-check.exe" "$aax" "$version" "Quillon Audio" "Quillon KT-40 Compressor" | tr -d '\r' \
    || fail "the AAX module"

# Wine's sound drivers complain on a machine without a sound card: shown only on failure.
# It takes over the settings file from where earlier versions kept it (JUCE's
# place for their options) into the product folder, and leaves the earlier one.
appdata=$WINEPREFIX/drive_c/users/$(whoami)/AppData/Roaming
earlier="$appdata/~/.config/Quillon KT-40 Compressor.settings"
mkdir -p "$(dirname "$earlier")"
python3 "$root/tests/hosts/standalone_settings.py" write "$earlier" 0.5
cp "$earlier" "$work/earlier.settings"
"$wine" "$build/kt40-standalone-check.exe" "$standalone" "Quillon KT-40 Compressor" 2> "$work/standalone.txt" | tr -d '\r' \
    || { cat "$work/standalone.txt"; fail "the Standalone"; }
settings="$appdata/Quillon Audio/KT40Compressor/Standalone.settings"
{ grep -qs 'name="kept"' "$settings" && cmp -s "$earlier" "$work/earlier.settings"; } \
    && echo "the Standalone's settings were taken over into the product folder" \
    || fail "the Standalone's settings are not taken over into the product folder"

# Stored paths resolve inside their folder with Windows' drives and separators too.
"$wine" "$build/kt40-file-reference-check.exe" | tr -d '\r' > "$work/paths.txt" || { cat "$work/paths.txt"; fail "stored paths"; }
echo "stored paths: $(grep -c '^ok' "$work/paths.txt") cases as expected"

# The archive holds what a user installs, where the README says.
archive=$(ls "$build"/QuillonKT40Compressor-*-windows-x64.zip)
python3 - "$archive" <<'PY' || fail "the archive"
import sys, zipfile
names = set(zipfile.ZipFile(sys.argv[1]).namelist())
top = sys.argv[1].rsplit('/', 1)[1][:-4] + '/'
wanted = ['VST3/QuillonKT40Compressor.vst3/Contents/x86_64-win/QuillonKT40Compressor.vst3',
          'QuillonKT40Compressor.exe', 'kt40-render.exe', 'README.md', 'licences/COPYRIGHT.txt']
missing = [w for w in wanted if top + w not in names]
if missing:
    sys.exit('the archive lacks ' + ', '.join(missing))
print('%s: %d files' % (sys.argv[1].rsplit('/', 1)[1], len(names)))
PY

# The installer, last: it installs, upgrades and uninstalls in this prefix.
bash "$root/tests/windows/installer_check.sh" "$wine" "$wineserver" "$build" "$work/contract.wav" || failed=1

[ "$failed" -eq 0 ] && echo "the Windows build passed its checks"
exit "$failed"

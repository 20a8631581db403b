#!/usr/bin/env bash
# The user files of the Windows build live in %APPDATA%\Quillon Audio\KT40Compressor:
# presets put there are listed and used by the renderer and reached with the
# VST3 editor's Next button; SAVE saves there; a resize writes GUISize.txt there.
#   user_files_check.sh <wine> <Windows build folder> <VST3 DLL>
# WINEPREFIX and DISPLAY are set by the caller. The presets stay (user files
# survive an uninstall); the editor size is put back as it was.
set -uo pipefail
wine=$1 build=$2 vst3=$3
folder="$WINEPREFIX/drive_c/users/$(whoami)/AppData/Roaming/Quillon Audio/KT40Compressor"
presets=$folder/Presets
work=$(mktemp -d)
size_kept=$work/GUISize.txt
[ -f "$folder/GUISize.txt" ] && cp "$folder/GUISize.txt" "$size_kept"
restore_size() {
    if [ -f "$size_kept" ]; then cp "$size_kept" "$folder/GUISize.txt"; else rm -f "$folder/GUISize.txt"; fi
    rm -rf "$work"
}
trap restore_size EXIT

failed=0
fail() { echo "FAIL: $*"; failed=1; }

# One preset at the top and one in a bank folder; the saved one must be new.
mkdir -p "$presets/Wine Bank"
printf '<PluginState PresetVersion="1" input="0.75" limit="1.0" thresh="0.3"/>' > "$presets/Roaming Squeeze.kt40comp"
printf '<PluginState PresetVersion="1" input="0.25" distort="0.6" thresh="0.45"/>' > "$presets/Wine Bank/Roaming Glue.kt40comp"
rm -f "$presets/Saved Under Wine.kt40comp"

render() { (cd "$work" && "$wine" "$build/tools/kt40-render.exe" "$@" 2> error.txt | tr -d '\r'); }
render --list-presets > "$work/list.txt" || { cat "$work/error.txt"; fail "the renderer lists presets"; }
render --demo plain.wav > /dev/null
for name in "Roaming Squeeze" "Roaming Glue"; do
    grep -Fxq "$name" "$work/list.txt" || { fail "the renderer does not list '$name'"; continue; }
    file=$(find "$presets" -name "$name.kt40comp")
    cp "$file" "$work/by-path.kt40comp"
    render --preset by-path.kt40comp --demo by-path.wav > /dev/null
    if ! render --preset "$name" --demo by-name.wav > /dev/null; then
        cat "$work/error.txt"; fail "the renderer takes --preset '$name'"
    elif cmp -s "$work/by-name.wav" "$work/by-path.wav" && ! cmp -s "$work/by-name.wav" "$work/plain.wav"; then
        echo "renderer: lists the user preset '$name' from %APPDATA% and renders with it"
    else
        fail "the renderer's --preset '$name' is not that file"
    fi
done

# A deadline only for a dialog nobody could answer, which would hold the host forever.
timeout 900 "$wine" "$build/kt40-vst3-user-files_artefacts/Release/kt40-vst3-user-files.exe" "$vst3" "Roaming Squeeze" "Roaming Glue" \
    2> "$work/host-error.txt" | tr -d '\r' > "$work/host.txt"
status=${PIPESTATUS[0]}
grep -v '^PASS' "$work/host.txt"
echo "VST3: $(grep -c '^PASS' "$work/host.txt") user-file checks passed"
{ [ "$status" -eq 0 ] && grep -qx "0 failed" "$work/host.txt"; } || { cat "$work/host-error.txt"; fail "the VST3's user files (status $status)"; }

# Seen from outside Wine too: the prefix's roaming application data.
saved="$presets/Saved Under Wine.kt40comp"
if [ -f "$saved" ] && python3 -c 'import sys, xml.etree.ElementTree as ET; sys.exit(ET.parse(sys.argv[1]).getroot().tag != "PluginState")' "$saved"; then
    echo "the saved preset is in AppData/Roaming/Quillon Audio/KT40Compressor/Presets"
else
    fail "the saved preset is not in the prefix's AppData/Roaming"
fi

exit "$failed"

#!/usr/bin/env bash
# The Windows installer under Wine, as a studio's deployment script uses it:
# an earlier version installed silently, then this one over it (one entry, the
# earlier version's own files gone), every file where it belongs, the Start-menu
# shortcut, the "Apps & features" entry, the sizes, the VST3 found by a host's
# scan and passing the contract checks there, the user's files (user_files_check.sh)
# and a silent uninstall that leaves nothing of it but the user's own files.
#   installer_check.sh <wine> <wineserver> <Windows build> <renderer output.wav>
# WINEPREFIX and DISPLAY are set by the caller (scripts/windows.sh).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
wine=$1 wineserver=$2 build=$3 contract_wav=$4

failed=0
fail() { echo "FAIL: installer: $*"; failed=1; }
ok() { echo "installer: $*"; }

version=$(sed -n 's/^set(KT40_VERSION *"\(.*\)")/\1/p' "$root/plugin/Identity.cmake")
setup=$build/QuillonKT40Compressor-$version-windows-x64-setup.exe
stage=$build/installer/stage
[ -f "$setup" ] || { fail "no $setup"; exit 1; }

drive=$WINEPREFIX/drive_c
folder="$drive/Program Files/Quillon Audio/KT-40 Compressor"
vst3="$drive/Program Files/Common Files/VST3/QuillonKT40Compressor.vst3"
shortcut="$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/Quillon KT-40 Compressor.lnk"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
key="$uninstall_key\\QuillonKT40Compressor"
user_files="$drive/users/$(whoami)/AppData/Roaming/Quillon Audio/KT40Compressor"

# Runs a Windows program and waits for everything it started (an uninstaller
# copies itself away and runs from there) to end.
run() { "$wine" "$@"; local status=$?; "$wineserver" -w; return "$status"; }
value() { "$wine" reg query "$key" /v "$1" 2> /dev/null | tr -d '\r' | sed -n "s/^ *$1 *REG_[A-Z]* *//p"; }
# The names of every uninstall entry that shows our product.
entries() {
    "$wine" reg query "$uninstall_key" 2> /dev/null | tr -d '\r' | grep -i '^HKEY' | while read -r entry; do
        "$wine" reg query "$entry" /v DisplayName 2> /dev/null | tr -d '\r' | grep 'Quillon KT-40 Compressor' > /dev/null && echo "${entry##*\\}"
    done
}

# 1. An earlier version, made from the same files plus one this version no
#    longer has: the upgrade must take that away.
earlier=$(mktemp -d)
trap 'rm -rf "$earlier"' EXIT
cp -r "$stage" "$earlier/stage"
echo "an earlier version's file" > "$earlier/stage/licences/earlier-only.txt"
cmake -DSTAGE="$earlier/stage" -DOUTFILE="$earlier/setup-1.2.9.exe" -DVERSION=1.2.9 -DMAKENSIS="$(command -v makensis)" \
    -DWORK="$earlier/work" -DPRODUCT_NAME="Quillon KT-40 Compressor" -DCOMPANY="Quillon Audio" \
    -DPRODUCT_KEY=QuillonKT40Compressor -DFOLDER_NAME="KT-40 Compressor" -DSTANDALONE=QuillonKT40Compressor.exe \
    -DWEBSITE=https://quillonaudio.com -P "$root/plugin/install/MakeInstaller.cmake" > /dev/null
run "$earlier/setup-1.2.9.exe" /S || fail "the earlier version's silent install ended with $?"
[ "$(value DisplayVersion)" = 1.2.9 ] && [ -f "$folder/licences/earlier-only.txt" ] \
    || fail "the earlier version did not install (entry version '$(value DisplayVersion)')"

# 2. This version over it, silently.
if run "$setup" /S; then ok "silent install over 1.2.9 ended with 0"; else fail "the silent install ended with $?"; fi

# Every file where it belongs, byte for byte, and nothing else but the uninstaller.
compare() {
    diff -r "$1" "$2" > "$earlier/diff.txt" 2>&1 && return 0
    fail "$3 differs from what was built:"
    head -n 20 "$earlier/diff.txt"
}
mkdir "$earlier/expected"
cp -r "$stage/." "$earlier/expected/"
rm -r "$earlier/expected/VST3"
cp "$folder/Uninstall.exe" "$earlier/expected/" 2> /dev/null || fail "no Uninstall.exe in the installation folder"
compare "$earlier/expected" "$folder" "the installation folder" \
    && ok "the Standalone, renderer, README and licences in Program Files\\Quillon Audio\\KT-40 Compressor"
compare "$stage/VST3/QuillonKT40Compressor.vst3" "$vst3" "the VST3 bundle" \
    && ok "the VST3 bundle in Common Files\\VST3"
[ ! -e "$folder/licences/earlier-only.txt" ] || fail "the earlier version's own file stayed after the upgrade"

# The entry: one, this version's, with what "Apps & features" shows.
[ "$(entries)" = QuillonKT40Compressor ] || fail "uninstall entries after the upgrade: $(entries | tr '\n' ' ')"
want() { [ "$(value "$1")" = "$2" ] || fail "the entry's $1 is '$(value "$1")', not '$2'"; }
want DisplayName "Quillon KT-40 Compressor"
want DisplayVersion "$version"
want Publisher "Quillon Audio"
want InstallLocation 'C:\Program Files\Quillon Audio\KT-40 Compressor'
want UninstallString '"C:\Program Files\Quillon Audio\KT-40 Compressor\Uninstall.exe"'
want QuietUninstallString '"C:\Program Files\Quillon Audio\KT-40 Compressor\Uninstall.exe" /S'
want DisplayIcon 'C:\Program Files\Quillon Audio\KT-40 Compressor\QuillonKT40Compressor.exe,0'
installed_bytes=$(( $(du -sb "$folder" | cut -f1) + $(du -sb "$vst3" | cut -f1) ))
estimated_kib=$(( $(value EstimatedSize) ))
[ $(( estimated_kib * 1024 )) -ge $(( installed_bytes * 9 / 10 )) ] && [ $(( estimated_kib * 1024 )) -le $(( installed_bytes * 11 / 10 )) ] \
    || fail "the entry's size, $estimated_kib KiB, is not the installed $(( installed_bytes / 1024 )) KiB"
ok "one uninstall entry: Quillon KT-40 Compressor $version by Quillon Audio, $estimated_kib KiB"

# The Start-menu shortcut, for all users, starting the Standalone.
target=$(python3 - "$shortcut" <<'PY' || true
import struct, sys
data = open(sys.argv[1], 'rb').read()
flags = struct.unpack_from('<I', data, 0x14)[0]
at = 0x4C
if flags & 1:  # the target's ID list comes first
    at += 2 + struct.unpack_from('<H', data, at)[0]
if not flags & 2:
    sys.exit('the shortcut has no link information')
size, header, _, _, local_path = struct.unpack_from('<IIIII', data, at)
if header >= 0x24:  # the Unicode form of the path
    offset = struct.unpack_from('<I', data, at + 0x1C)[0]
    end = data.index(b'\0\0', at + offset)
    end += (end - at - offset) % 2
    print(data[at + offset:end].decode('utf-16-le'))
else:
    print(data[at + local_path:data.index(b'\0', at + local_path)].decode('cp1252'))
PY
)
[ "$target" = 'C:\Program Files\Quillon Audio\KT-40 Compressor\QuillonKT40Compressor.exe' ] \
    && ok "the Start-menu shortcut starts $target" || fail "the Start-menu shortcut points at '$target'"

# The installer's own version resource.
# The version resources Explorer shows, on the installer and what it installed.
for binary in "$setup" "$folder/QuillonKT40Compressor.exe" "$folder/kt40-render.exe" \
              "$vst3/Contents/x86_64-win/QuillonKT40Compressor.vst3"; do
    resource=$(strings -el "$binary" | tr '\n' '|')
    for pair in "CompanyName|Quillon Audio" "ProductName|Quillon KT-40 Compressor" "FileVersion|$version" "ProductVersion|$version"; do
        [[ "$resource" == *"|$pair|"* ]] || fail "$(basename "$binary")'s version resource lacks ${pair/|/ = }"
    done
done
ok "the installer, the Standalone, the renderer and the VST3 carry Quillon Audio's version resource for $version"
# Windows asks for administrator rights before it starts.
[[ "$(strings "$setup")" == *'level="requireAdministrator"'* ]] && ok "the installer asks for administrator rights" \
    || fail "the installer's manifest does not ask for administrator rights"

# The sizes a download and a disk see.
setup_bytes=$(stat -c %s "$setup")
[ "$setup_bytes" -le 15000000 ] || fail "the installer is $setup_bytes bytes, more than 15 MB"
[ "$installed_bytes" -le 45000000 ] || fail "the installed files take $installed_bytes bytes, more than 45 MB"
ok "installer $(( setup_bytes / 1000 )) kB (at most 15 MB), installed $(( installed_bytes / 1000 )) kB (at most 45 MB)"

# 3. A host's scan finds the VST3 where it went, and it passes the contract there.
"$wine" "$build/kt40-vst3-contract_artefacts/Release/kt40-vst3-contract.exe" --installed "$contract_wav" 2>&1 \
    | tr -d '\r' > "$earlier/contract.txt" || true
if grep -qx "0 failed" "$earlier/contract.txt"; then
    ok "VST3 found by a scan of the VST3 folders; $(grep -c '^PASS' "$earlier/contract.txt") contract checks passed from its installed place"
else
    grep -v '^PASS' "$earlier/contract.txt" | tail -n 20
    fail "the installed VST3's contract"
fi

# 4. The user's files, with the VST3 as installed; they must survive the uninstall.
installed_dll='C:\Program Files\Common Files\VST3\QuillonKT40Compressor.vst3\Contents\x86_64-win\QuillonKT40Compressor.vst3'
bash "$here/user_files_check.sh" "$wine" "$build" "$installed_dll" || fail "the user's files"
(cd "$user_files" 2> /dev/null && find . -type f -exec sha256sum {} + | sort) > "$earlier/user-files.txt"
[ -s "$earlier/user-files.txt" ] || fail "no user files in $user_files for the uninstall to keep"

# 5. A silent uninstall: nothing installed stays, the user's files all do.
run "$folder/Uninstall.exe" /S || fail "the silent uninstall ended with $?"
left=$(find "$drive/Program Files/Quillon Audio" "$vst3" "$shortcut" 2> /dev/null || true)
[ -z "$left" ] || fail "left after uninstalling: $(echo $left)"
[ -d "$drive/Program Files/Common Files/VST3" ] || fail "the uninstall took the shared VST3 folder away"
[ -z "$(entries)" ] || fail "uninstall entries left: $(entries | tr '\n' ' ')"
(cd "$user_files" && find . -type f -exec sha256sum {} + | sort) | cmp -s - "$earlier/user-files.txt" \
    || fail "the user's presets and settings changed in the uninstall"
[ "$failed" -ne 0 ] || ok "silent uninstall: no installed file, shortcut or entry left; $(wc -l < "$earlier/user-files.txt") user files kept"
exit "$failed"

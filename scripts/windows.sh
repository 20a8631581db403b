#!/usr/bin/env bash
# Cross-builds what tests/windows holds for 64-bit Windows (MinGW-w64,
# cmake/mingw-w64-x86_64.cmake) and runs it under Wine: the DSP against the
# Linux build over a table of settings (the two platforms must give the same
# numbers) and the stored-path check. Run after scripts/build.sh, whose
# kt40-render makes the input and whose kt40-dsp-render is the Linux side.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"

cmake -S "$root/tests/windows" -B "$root/build-windows" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" > /dev/null
cmake --build "$root/build-windows"

exe=$root/build-windows/kt40-dsp-render.exe
linux=$root/build/tests/kt40-dsp-render
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
work=$(mktemp -d)
# Wine's server outlives the programs it ran: stop it before its prefix goes.
trap '"$wineserver" -k 2> /dev/null; rm -rf "$work"' EXIT
export WINEPREFIX=$work/wine WINEDEBUG=-all

failed=0
# Nothing but Windows' own DLLs: no MinGW run-time to ship.
imports=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
foreign=$(grep -Evx 'advapi32.dll|kernel32.dll|shell32.dll|shlwapi.dll|user32.dll|version.dll|wininet.dll|winmm.dll|ws2_32.dll|msvcrt.dll|ole32.dll|oleaut32.dll|gdi32.dll|comdlg32.dll|imm32.dll|rpcrt4.dll' <<< "$imports" || true)
if [ -n "$foreign" ]; then
    echo "FAIL: the Windows build imports $foreign"
    failed=1
fi

# The dry demo, as the raw floats both builds read: at its level and 12 dB up.
"$root/build/tools/kt40-render" --demo --bypass "$work/dry.wav" > /dev/null
python3 -W ignore - "$root/tests" "$work" <<'PY'
import array, sys
sys.path.insert(0, sys.argv[1])
import wavtool
samples = wavtool.read(sys.argv[2] + '/dry.wav')[4]
for name, gain in (('0', 1.0), ('12', 10 ** (12 / 20))):
    array.array('f', [x * gain for x in samples]).tofile(open('%s/in%s.f32' % (sys.argv[2], name), 'wb'))
PY

# input gain dB, THD 0..0.5, limit, threshold dB, block
cases=(
    "0 0 0 -12 512" "0 0 1 -12 512" "0 0.25 0 -12 512" "0 0.5 1 -18 512"
    "12 0 0 -12 512" "12 0.5 0 -6 512" "12 0.25 1 -12 64" "0 0.5 0 -12 1" "12 0 1 -24 1000"
)
for c in "${cases[@]}"; do
    read -r gain thd limit threshold block <<< "$c"
    "$linux" "$work/in$gain.f32" "$work/linux.f32" 48000 "$thd" "$limit" "$threshold" "$block"
    "$wine" "$exe" "$work/in$gain.f32" "$work/windows.f32" 48000 "$thd" "$limit" "$threshold" "$block"
    result=$(python3 - "$work/linux.f32" "$work/windows.f32" <<'PY'
import array, sys
a, b = array.array('f'), array.array('f')
a.frombytes(open(sys.argv[1], 'rb').read())
b.frombytes(open(sys.argv[2], 'rb').read())
differ = [abs(x - y) for x, y in zip(a, b) if x != y]
print('%s %d of %d samples differ, by up to %.3g' % ('same' if len(a) == len(b) and not differ else 'DIFFERENT',
                                                       len(differ), len(a), max(differ, default=0.0)))
PY
)
    echo "+$gain dB, THD $thd, limit $limit, threshold $threshold dB, blocks of $block: $result"
    [[ $result == same* ]] || failed=1
done

[ "$failed" -eq 0 ] && echo "Linux and Windows give the same numbers"

# Stored paths resolve inside their folder with Windows' drives and separators too.
"$wine" "$root/build-windows/kt40-file-reference-check.exe" || failed=1
exit "$failed"

#!/usr/bin/env bash
# kt40-snapshot end to end: the editor painted after the demo at full and half
# size, meters showing levels and gain reduction; silence leaves them empty.
set -u
snapshot=$1
source "$(dirname "$0")/end_to_end_support.sh"
png_size() { python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); print(*struct.unpack(">II", d[16:24])) if d[:8]==b"\x89PNG\r\n\x1a\n" else print("not png")' "$1"; }
# A reading's values (bar proportions) all above a floor, or all zero.
reading() { grep "^$2" "$1" | sed "s/^$2 *//"; }
all_above() { for v in $1; do python3 -c "import sys; sys.exit(0 if float('$v') > $2 else 1)" || { echo "  $v not above $2"; return 1; }; done; }

"$snapshot" --demo --threshold -24 full.png > full.txt
check "demo at full scale succeeds" equals "$?" 0
check "full scale is 1600 x 665" equals "$(png_size full.png)" "1600 665"
check "input meter shows the demo" all_above "$(reading full.txt 'input meter')" 0.3
check "output meter shows the demo" all_above "$(reading full.txt 'output meter')" 0.3
check "gain reduction shows" all_above "$(reading full.txt 'gain reduction')" 0.01

"$snapshot" --demo --seconds 0 --scale 0.5 empty.png > empty.txt
check "half scale is 800 x 332" equals "$(png_size empty.png)" "800 332"
check "no audio leaves the meters empty" equals "$(reading empty.txt 'input meter') $(reading empty.txt 'gain reduction')" "0.000 0.000 0.000"

"$snapshot" --demo --scale 2 bad.png 2> bad.txt
check "a scale above 1 is refused" equals "$?" 2
check "nothing written on a refusal" test ! -e bad.png
check "the refusal says why" grep -q "scale" bad.txt
"$snapshot" missing.wav out.png 2> missing.txt
check "a missing input is refused" equals "$?" 2

# A cut-off FLAC, which JUCE's reader would pad with silence.
python3 -c 'import math, struct, wave
w = wave.open("tone.wav", "wb"); w.setnchannels(2); w.setsampwidth(2); w.setframerate(48000)
w.writeframes(b"".join(struct.pack("<hh", v, v) for v in (int(12000 * math.sin(i * 0.06)) for i in range(48000))))'
flac -s -o tone.flac tone.wav && head -c 6000 tone.flac > cut.flac
"$snapshot" cut.flac cut.png 2> cut.txt
check "a cut-off FLAC is refused" equals "$?" 2
check "nothing painted from it" test ! -e cut.png
check "the refusal names the damage" grep -q "is cut off after" cut.txt

# The renderer's input checks: a folder, a cut-off WAV (played when asked, as
# far as it goes), the picture naming the input.
head -c 60000 tone.wav > cut.wav
mkdir folder.wav
while IFS='|' read -r what fragment args; do
    # shellcheck disable=SC2086  # the arguments hold no spaces
    "$snapshot" $args > /dev/null 2> refused.txt
    check "$what: refused" equals "$?" 2
    check "$what: the cause named" grep -qF "$fragment" refused.txt
done <<'EOF'
a folder as input|it is a folder|folder.wav out.png
a cut-off WAV|is cut off after 14989 of 48000 samples|cut.wav out.png
the picture is the input|it is the input file|tone.wav tone.wav
EOF
check "nothing painted from them" test ! -e out.png
check "the input survives" equals "$(head -c 4 tone.wav)" RIFF
check "a cut-off WAV plays with --accept-cut-off" "$snapshot" --accept-cut-off cut.wav accepted.png

finish

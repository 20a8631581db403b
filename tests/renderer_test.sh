#!/usr/bin/env bash
# End-to-end checks of kt40-render on generated files and on its error cases.
set -u
render=$1
source "$(dirname "$0")/end_to_end_support.sh"

tool make stereo.wav 2 44100 1.5 wav
tool make mono.aiff 1 48000 0.75 aiff
tool make three.wav 3 44100 0.1 wav
echo "not audio" > notaudio.wav

# Help and the demo.
check "--help exits 0" bash -c "'$render' --help | grep -q '^Usage: kt40-render'"
check "a render creates no user folders" bash -c "HOME='$work/no-home' '$render' --threshold -6 stereo.wav out-no-home.wav && [ ! -e '$work/no-home' ]"
"$render" --demo demo.wav > demo.txt
check "demo renders" equals "$?" 0
check "demo is 20 s of 48 kHz stereo float" equals "$(tool info demo.wav)" "2 48000 32 float 960000"
for line in "input peak" "input rms" "output peak" "output rms" "largest gain reduction" "average gain reduction" "latency"; do
    check "report has $line" grep -q "^$line .*" demo.txt
done

# Files: channel count, rate and length kept; bypass is exact; block size does not matter.
check "stereo wav renders" "$render" --threshold -12 --mode limit stereo.wav out-stereo.wav
check "stereo output shape" equals "$(tool info out-stereo.wav)" "2 44100 32 float 66150"
check "mono aiff renders" "$render" --thd 50 --input-gain 6 mono.aiff out-mono.wav
check "mono output shape" equals "$(tool info out-mono.wav)" "1 48000 32 float 36000"
check "bypass renders" "$render" --bypass --makeup 12 stereo.wav out-bypass.wav
check "bypass is bit-exact" equals "$(tool maxdiff stereo.wav out-bypass.wav)" "0"
"$render" --block 1 --input-gain 12 --threshold -20 stereo.wav out-b1.wav > /dev/null
"$render" --block 4096 --input-gain 12 --threshold -20 stereo.wav out-b4096.wav > /dev/null
check "block size does not change the output" cmp -s out-b1.wav out-b4096.wav
# Settings after --at act from that input frame on, whatever the block size.
"$render" --input-gain 12 --at 0 --threshold -20 stereo.wav out-at0.wav > /dev/null
check "settings at 0 s are settings from the start" cmp -s out-at0.wav out-b4096.wav
"$render" --input-gain 12 stereo.wav out-nothreshold.wav > /dev/null
"$render" --block 4096 --input-gain 12 --at 1 --threshold -20 stereo.wav out-at1-b4096.wav > /dev/null
"$render" --block 1 --input-gain 12 --at 1 --threshold -20 stereo.wav out-at1-b1.wav > /dev/null
check "a change at 1 s lands on its frame in blocks of 1 and of 4096" cmp -s out-at1-b1.wav out-at1-b4096.wav
check "before the change (less the look-ahead) the output is as without it" \
    equals "$(tool rangediff out-at1-b4096.wav out-nothreshold.wav 0 43500)" 0
check "once the gain has settled after the change, the output is the new setting's" \
    equals "$(tool rangediff out-at1-b4096.wav out-b4096.wav 55000 66150)" 0

# The plot: a PNG of the documented size; the report names it.
check "plot renders" "$render" --threshold -18 --plot levels.png stereo.wav out-plot.wav
check "plot is a 1600x900 PNG" equals "$(python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); print(d[:8]==b"\x89PNG\r\n\x1a\n", *struct.unpack(">II", d[16:24]))' levels.png)" "True 1600 900"
check "compressing reports a reduction" bash -c "'$render' --threshold -24 --mode limit stereo.wav out-gr.wav | grep -Eq '^largest gain reduction +[1-9][0-9]*\.'"
check "a quiet input is not reduced, not even at the start" bash -c "'$render' --mode limit stereo.wav out-quiet.wav | grep -Eq '^largest gain reduction +0\.00 dB'"

# The datasheet: measured on generated signals, a PNG and its numbers as JSON beside it.
check "datasheet renders" bash -c "'$render' --preset 'Vocal Compression' --threshold -18 --datasheet sheet.png > sheet.txt"
check "datasheet is a 1600x2800 PNG" equals "$(python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); print(d[:8]==b"\x89PNG\r\n\x1a\n", *struct.unpack(">II", d[16:24]))' sheet.png)" "True 1600 2800"
check "datasheet JSON holds every figure" python3 -c '
import json, sys
d = json.load(open("sheet.json"))
c = d["staticCurve"]
assert len(c["inputDb"]) == len(c["outputDb"]) == len(c["computedDb"]) == 67, "static curve"
assert c["ratio"] > 1 and c["kneeStartDb"] is not None and c["nominalRatio"] == 4, "ratio and knee"
assert d["burst"]["lowDb"] == -38 and d["burst"]["highDb"] == 2, "burst 20 dB under and over the threshold"
f = d["frequencyResponse"]
n = len(f["hz"])
assert n > 140 and f["hz"][0] == 5 and 23000 < f["hz"][-1] < 24000 and len(f["magnitudeDb"]) == len(f["phaseDegrees"]) == n, "response"
assert 33 < f["lowMinus3DbHz"] < 35 and f["phaseDegrees"][f["hz"].index(100)] > 90, "response of the high-passes"
assert [r["sampleRate"] for r in d["timeResponse"]] == [44100, 48000, 96000], "rates"
for r in d["timeResponse"]:
    assert len(r["reductionSeconds"]) == len(r["reductionDb"]) > 0 and len(r["envelopeDb"]) == 1800, "traces"
    assert all(r[s][t] > 0 for s in ("attack", "release") for t in ("to63ms", "to90ms")), "times"
t = d["distortion"]
assert [c["thdPercent"] for c in t["curves"]] == [None, 0, 50, 100], "THD settings"
assert all(len(c["thdPlusNoiseDb"]) == 67 for c in t["curves"]) and len(t["inputDb"]) == 67, "THD+N curves"
assert len(t["spectrumDb"]) == 2401 and t["spectrumBinHz"] == 10 and len(t["harmonicsDb"]) == 10, "spectrum"
a = d["aliasing"]
n = len(a["toneHz"])
assert n > 50 and all(len(a[k]) == n for k in ("toneDb", "largestHarmonicDb", "largestOtherDb", "largestOtherHz", "largestOtherTo20kHzDb", "spectraDb")), "sweep"
assert all(len(s) == a["windowLength"] // 2 + 1 for s in a["spectraDb"]), "spectra"
l = d["latencyAndNull"]
assert l["bypassMaxDifference"] == 0 and l["neutralMaxDifferenceDb"] < 0 and l["settingsInputDb"] == -38 and l["settingsMaxDifferenceDb"] < 0, "nulls"
assert "threshold -18.0 dB" in d["settings"], "settings"
'
check "datasheet report names the latency" grep -q "^latency .* measured" sheet.txt
check "datasheet report names the nominal ratio and the -3 dB point" bash -c "grep -q '^ratio .*(nominal 4:1)' sheet.txt && grep -q '^response .*-3 dB at 3[34]\.' sheet.txt"
check "datasheet report names THD+N and aliasing" bash -c "grep -q '^THD+N .*THD 100 %: ' sheet.txt && grep -q '^aliasing .* under the tone' sheet.txt"
grep "^measured in" sheet.txt

# Presets: factory presets first, then the user's; explicit options win whatever their order.
presets="$HOME/.config/Quillon Audio/KT40Compressor/Presets"
mkdir -p "$presets/Mine"
printf '<PluginState PresetVersion="1" input="0.75" limit="1.0"/>' > "$presets/Mine/Soft.kt40comp"
check "--list-presets names factory then user presets" equals "$("$render" --list-presets | paste -sd '|')" \
    "Limiter|Saturated Compression|Vocal Compression|Soft"
"$render" --preset "Vocal Compression" stereo.wav out-vocal.wav > /dev/null
"$render" stereo.wav out-plain.wav > /dev/null
check "a factory preset changes the sound" bash -c "! cmp -s out-vocal.wav out-plain.wav"
"$render" --preset Soft stereo.wav out-soft.wav > /dev/null
"$render" --input-gain 12 --mode limit stereo.wav out-soft-explicit.wav > /dev/null
check "a user preset by name sets its values" cmp -s out-soft.wav out-soft-explicit.wav
cp "$presets/Mine/Soft.kt40comp" copied.kt40comp
"$render" --preset copied.kt40comp stereo.wav out-soft-file.wav > /dev/null
check "a preset file by path" cmp -s out-soft.wav out-soft-file.wav
"$render" --preset Soft --input-gain 0 --mode compress stereo.wav out-after.wav > /dev/null
"$render" --input-gain 0 --mode compress --preset Soft stereo.wav out-before.wav > /dev/null
check "options after the preset override it" cmp -s out-after.wav out-plain.wav
check "options before the preset override it" cmp -s out-before.wav out-plain.wav
echo "not xml <" > broken.kt40comp
printf '<Other input="1.0"/>' > foreign.kt40comp

# FLAC and Ogg Vorbis through the system's codecs. The reference tools encode
# the inputs and decode the FLAC output, so neither direction checks itself.
flac -s -f -o stereo.flac stereo.wav
oggenc -Q -o stereo.ogg stereo.wav
oggdec -Q -o stereo-ogg.wav stereo.ogg
"$render" --threshold -12 stereo.wav ref.wav > /dev/null
check "flac in renders" "$render" --threshold -12 stereo.flac out-from-flac.wav
check "flac in: the same samples as the wav" equals "$(tool maxdiff ref.wav out-from-flac.wav)" 0
check "ogg in renders" "$render" --bypass stereo.ogg out-from-ogg.wav
check "ogg in: oggdec's samples within 16-bit rounding" at_most "$(tool maxdiff stereo-ogg.wav out-from-ogg.wav)" 3.06e-5
check "flac out renders" "$render" --threshold -12 stereo.wav out.flac
flac -s -d -f -o out-flac.wav out.flac
check "flac out: 24-bit, shape kept" equals "$(tool info out-flac.wav)" "2 44100 24 int 66150"
check "flac out: the wav's samples within 24-bit resolution" at_most "$(tool maxdiff ref.wav out-flac.wav)" 1.193e-7
check "flac to flac, upper-case extension" "$render" --bypass stereo.flac OUT.FLAC
flac -s -d -f -o out-flac-flac.wav OUT.FLAC
check "flac to flac keeps the samples" equals "$(tool maxdiff stereo.wav out-flac-flac.wav)" 0
flac_size=$(stat -c %s stereo.flac)
head -c 42 stereo.flac > header-only.flac                 # magic and stream info, no audio
head -c $((flac_size / 2)) stereo.flac > cut.flac
cp stereo.flac damaged.flac
printf '\x12\x34\x56\x78\x9a\xbc\xde\xf0' | dd of=damaged.flac bs=1 seek=$((flac_size / 2)) conv=notrunc status=none
cp stereo.ogg damaged.ogg
printf '\x12\x34\x56\x78\x9a\xbc\xde\xf0' | dd of=damaged.ogg bs=1 seek=$(($(stat -c %s stereo.ogg) / 2)) conv=notrunc status=none

# Errors: one line on stderr, exit status 2, no output file, an existing one untouched.
echo keep > existing.wav
expect_error() { # description, arguments...
    local what=$1; shift
    "$render" "$@" > /dev/null 2> err.txt
    local status=$?
    check "$what: exit status 2" equals "$status" 2
    check "$what: one line on stderr" equals "$(wc -l < err.txt)" 1
    check "$what: no output file" bash -c '! ls out-error.* .out-error.* 2>/dev/null | grep -q .'
}
expect_error "missing input"      missing.wav out-error.wav
expect_error "not audio"          notaudio.wav out-error.wav
expect_error "three channels"     three.wav out-error.wav
expect_error "flac without audio" header-only.flac out-error.wav
expect_error "flac damaged"       damaged.flac out-error.flac
expect_error "ogg damaged"        damaged.ogg out-error.wav
expect_error "output neither wav nor flac" stereo.wav out-error.ogg
expect_error "unknown option"     --loudness 3 stereo.wav out-error.wav
expect_error "threshold above 0"  --threshold 5 stereo.wav out-error.wav
expect_error "thd above 100"      --thd 101 stereo.wav out-error.wav
expect_error "gain not a number"  --input-gain loud stereo.wav out-error.wav
expect_error "block 0"            --block 0 stereo.wav out-error.wav
expect_error "bad mode"           --mode squash stereo.wav out-error.wav
expect_error "time before 0"      --at -1 --threshold -6 stereo.wav out-error.wav
expect_error "time going back"    --at 1 --threshold -6 --at 0.5 --threshold -3 stereo.wav out-error.wav
expect_error "missing value"      stereo.wav out-error.wav --makeup
expect_error "no output"          stereo.wav
expect_error "missing folder"     stereo.wav nowhere/out-error.wav
expect_error "plot folder missing" --plot nowhere/p.png stereo.wav out-error.wav
expect_error "unknown preset"     --preset Nothing stereo.wav out-error.wav
expect_error "datasheet and an output" --datasheet out-error.png stereo.wav out-error.wav
expect_error "datasheet folder missing" --datasheet nowhere/out-error.png
expect_error "datasheet unknown preset" --preset Nothing --datasheet out-error.png
expect_error "broken preset file" --preset broken.kt40comp stereo.wav out-error.wav
expect_error "foreign preset"     --preset foreign.kt40comp stereo.wav out-error.wav
expect_error "missing preset"     --preset missing.kt40comp stereo.wav out-error.wav
expect_error "preset needs a name" stereo.wav out-error.wav --preset

# Presets that are not plain documents: one line and status 2, nothing blocks
# or grows; the same files in the user's folders are skipped, never fatal.
mkfifo fifo.kt40comp
python3 -c "print('<PluginState>' + '<a>' * 40000 + '</a>' * 40000 + '</PluginState>')" > deep.kt40comp
expect_error "preset /dev/zero"   --preset /dev/zero stereo.wav out-error.wav
expect_error "preset is a FIFO"   --preset fifo.kt40comp stereo.wav out-error.wav
expect_error "preset nested 40,000 levels" --preset deep.kt40comp stereo.wav out-error.wav
cp deep.kt40comp "$presets/Init.kt40comp"
mkfifo "$presets/Mine/Pipe.kt40comp"
check "a broken Init preset is skipped" bash -c "'$render' stereo.wav out-broken-init.wav > /dev/null"
check "a broken Init preset changes nothing" cmp -s out-broken-init.wav out-plain.wav
check "--list-presets beside a FIFO" bash -c "'$render' --list-presets | grep -Fxq Pipe"
expect_error "user preset is a FIFO" --preset Pipe stereo.wav out-error.wav
rm -f "$presets/Init.kt40comp" "$presets/Mine/Pipe.kt40comp"
"$render" missing.wav existing.wav 2> /dev/null
check "an existing output survives a failed render" equals "$(cat existing.wav)" keep

# Inputs by content whatever their names, and unusual WAV and AIFF headers.
# Each renders the same samples as the plain file it was made from.
tool make mono.aifc 1 48000 0.75 aiff                     # Python writes AIFF-C for any name but .aiff
cp mono.aiff mono-no-extension
cp stereo.wav wav-named.flac
cp stereo.flac flac-named.wav
tool rf64 stereo.wav stereo-rf64.wav
tool bits bits12.wav 12 2 44100 0.25
tool bits bits20.wav 20 1 48000 0.25
"$render" --bypass mono.aiff out-aiff.wav > /dev/null
"$render" --bypass stereo.wav out-wav.wav > /dev/null
while read -r what input reference; do
    check "$what renders" "$render" --bypass "$input" out-same.wav
    check "$what: the same samples" cmp -s out-same.wav "$reference"
done <<'EOF'
AIFF-C                  mono.aifc           out-aiff.wav
AIFF-without-extension  mono-no-extension   out-aiff.wav
WAV-named-.flac         wav-named.flac      out-wav.wav
FLAC-named-.wav         flac-named.wav      out-wav.wav
RF64                    stereo-rf64.wav     out-wav.wav
EOF
for bits in 12 20; do
    check "$bits-bit WAV renders" "$render" --bypass bits$bits.wav out-bits.wav
    check "$bits-bit WAV: its values in their containers, not silence" equals "$(tool maxdiff bits$bits.wav out-bits.wav)" 0
done

# Hostile inputs and outputs: one line naming the cause, status 2, and the
# folder exactly as before (no output, no hidden .part file, inputs untouched).
tool claim stereo.wav huge.wav 4294967295
tool rf64 stereo.wav huge-rf64.wav 4611686018427387904
head -c 100044 stereo.wav > cut.wav                       # 25000 of its 66150 frames
tool channels many.wav 65535
mkdir folder.wav
mkfifo fifo.wav
head -c 30000 mono.aiff > cut.aiff
tool make fast.wav 1 768000 0.01 wav
ogg_size=$(stat -c %s stereo.ogg)
head -c $((ogg_size / 2)) stereo.ogg > cut.ogg
cp stereo.ogg flipped-end.ogg
printf '\x5a' | dd of=flipped-end.ogg bs=1 seek=$((ogg_size - 100)) conv=notrunc status=none
ln -s stereo.wav link-to-stereo.wav
cp stereo.wav audio-named.png                              # audio by its content, named as a plot
ln -s stereo.wav png-link-to-stereo.png
ln -s out-error.wav png-link-to-output.png
ln stereo.wav hard-link-to-stereo.wav
here_name=$(basename "$work")
# Every file's checksum and every link and folder (the plug-in's ~/.config aside).
folder_state() { find . -path ./.config -prune -o -type f -print0 | sort -z | xargs -0 md5sum; find . -path ./.config -prune -o \( -type l -o -type d -o -type p \) -print | sort; }
export -f folder_state
folder_state > "$meta/before"
refused_rows "$render" <<EOF
WAV claiming 4 GB              | is cut off after 66150 of 1073741823 samples | huge.wav out-error.wav
RF64 claiming 4 EB             | is cut off after 66150 of 1152921504606846976 samples | huge-rf64.wav out-error.wav
data chunk longer than the file| is cut off after 25000 of 66150 samples; --accept-cut-off | cut.wav out-error.wav
Ogg Vorbis cut in half         | cut off          | cut.ogg out-error.wav
Ogg Vorbis flipped near its end| damaged Ogg Vorbis data | flipped-end.ogg out-error.wav
Ogg Vorbis cut, even accepting | cut off          | --accept-cut-off cut.ogg out-error.wav
65535 channels                 | has 65535 channels | many.wav out-error.wav
a folder as input              | 'folder.wav': it is a folder | folder.wav out-error.wav
a FIFO as input                | 'fifo.wav': it is not a regular file | fifo.wav out-error.wav
AIFF cut off                   | is cut off after 14973 of 36000 samples | cut.aiff out-error.wav
FLAC output at 768 kHz         | cannot write 'out-error.flac': a FLAC file cannot hold 768000 Hz audio | fast.wav out-error.flac
output is the input            | cannot write 'stereo.wav': it is the input file | stereo.wav stereo.wav
output is the input, ./        | it is the input file | stereo.wav ./stereo.wav
output is the input, ../       | it is the input file | stereo.wav ../$here_name/stereo.wav
output links to the input      | it is the input file | stereo.wav link-to-stereo.wav
output is a hard link to it    | it is the input file | stereo.wav hard-link-to-stereo.wav
plot is the input              | the plot 'audio-named.png': it is the input file | --plot audio-named.png audio-named.png out-error.wav
plot links to the output       | the plot 'png-link-to-output.png': it is the output file | --plot png-link-to-output.png stereo.wav out-error.wav
plot links to the output, ./   | it is the output file | --plot ./png-link-to-output.png stereo.wav out-error.wav
plot links to the input        | it is the input file | --plot png-link-to-stereo.png stereo.wav out-error.wav
EOF
refused "a file size limit while writing" "cannot write 'out-error.wav': file too large" \
    bash -c "ulimit -f 64; exec '$render' stereo.wav out-error.wav"
refused "FLAC cut short" "is cut off after" "$render" cut.flac out-error.wav

# A cut-off file renders, when asked, exactly as far as it goes: never padded.
while read -r what input frames; do
    check "$what renders with --accept-cut-off" "$render" --accept-cut-off --bypass "$input" out-cut.wav
    check "$what: only what is there" equals "$(tool info out-cut.wav | cut -d' ' -f5)" "$frames"
    check "$what: the samples of the start" equals "$(tool prefixdiff stereo.wav out-cut.wav)" 0
done <<EOF
cut-off-WAV        cut.wav        25000
WAV-claiming-4-GB  huge.wav       66150
RF64-claiming-4-EB huge-rf64.wav  66150
cut-off-FLAC       cut.flac       $(flac -s -d -f -o - cut.flac 2>/dev/null | wc -c | awk '{ print int(($1 - 44) / 4) }')
EOF

# SIGINT, SIGTERM or SIGHUP in the middle of a render leave nothing behind.
# Python starts it with SIGINT at its default; a background job of bash ignores it.
tool long long.wav 120
for signal in INT TERM HUP; do
    python3 -c 'import os, signal, sys; signal.signal(signal.SIGINT, signal.SIG_DFL); os.execv(sys.argv[1], sys.argv[1:])' \
        "$render" --block 1 --thd 100 long.wav out-signal.wav > /dev/null 2>&1 &
    pid=$!
    for _ in $(seq 600); do ls .out-signal.wav.part-* > /dev/null 2>&1 && break; sleep 0.05; done
    check "SIG$signal: caught while the hidden file is written" bash -c 'ls .out-signal.wav.part-* > /dev/null 2>&1'
    kill -s "$signal" "$pid"
    wait "$pid"
    check "SIG$signal: the render dies of it" equals "$?" "$((128 + $(kill -l "$signal")))"
    check "SIG$signal: no output and no hidden file" bash -c '! ls out-signal.wav .out-signal.wav.part-* 2> /dev/null | grep -q .'
done

finish

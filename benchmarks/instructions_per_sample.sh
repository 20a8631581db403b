#!/usr/bin/env bash
# Executed instructions per stereo frame (48 kHz) of the compressor pass, the saturation
# pass and the whole chain, on amd64 (AVX2 clones and the plain SSE2 path) and on arm64,
# counted under qemu-user rather than timed, so the numbers repeat exactly and say
# something about a machine we do not have (see tb_trace_count.py for the counting).
#   bash benchmarks/instructions_per_sample.sh [AMD64_BUILD] [ARM64_BUILD]
# (default build and build-arm64). Takes a few minutes.
# Needs: qemu-user-static (qemu-x86_64-static, qemu-aarch64-static), the arm64 multiarch
# libraries the arm64 build runs with, binutils and binutils-aarch64-linux-gnu (nm),
# python3; valgrind optional, for a callgrind check of the amd64 AVX2 column.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
amd64=$(realpath "${1:-$root/build}")/tools/kt40-render
arm64=$(realpath "${2:-$root/build-arm64}")/tools/kt40-render
counter=$root/benchmarks/tb_trace_count.py
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work   # no user presets or settings from this machine

for tool in qemu-x86_64-static qemu-aarch64-static nm aarch64-linux-gnu-nm python3; do
    command -v "$tool" > /dev/null || { echo "needs $tool" >&2; exit 1; }
done

# The loud stretch of the demo mix (from 10 s) as the input: the bypassed render is the
# demo itself, latency compensated. Two lengths: their difference leaves out start-up,
# the first block's one-off work and the latency tail the renderer flushes.
rate=48000
short=0.2
long=0.7
"$amd64" --bypass --demo "$work/demo.wav" > /dev/null
python3 - "$work" "$rate" "$short" "$long" <<'EOF'
import array, struct, sys
work, rate = sys.argv[1], int(sys.argv[2])
raw = open(f'{work}/demo.wav', 'rb').read()
pos = 12
while raw[pos:pos + 4] != b'data':
    pos += 8 + struct.unpack('<I', raw[pos + 4:pos + 8])[0]
samples = array.array('f')
samples.frombytes(raw[pos + 8:pos + 8 + struct.unpack('<I', raw[pos + 4:pos + 8])[0]])
for name, seconds in (('short', sys.argv[3]), ('long', sys.argv[4])):
    first = 10 * rate
    data = samples[2 * first:2 * (first + round(float(seconds) * rate))].tobytes()
    with open(f'{work}/{name}.wav', 'wb') as f:
        f.write(b'RIFF' + struct.pack('<I', 36 + len(data)) + b'WAVE')
        f.write(b'fmt ' + struct.pack('<IHHIIHH', 16, 3, 2, rate, rate * 8, 8, 32))
        f.write(b'data' + struct.pack('<I', len(data)) + data)
EOF
frames=$(python3 -c "print(round($long * $rate) - round($short * $rate))")

# Worst case for the compressor: limit mode and a threshold most samples exceed, so
# nearly every group of samples takes the transcendental path.
worst=(--mode limit --threshold -24 --input-gain 12)
regions=(
    "compressor=CompressorCore::process(,CompressorCore::processHighPassed("
    "section=CompressorCore::processSection("
    "saturation=SaturationStage::process("
    "oversampling=StereoOversampler::processUp(,StereoOversampler::processDown("
    "tanh=fastmath::tanhInPlace("
    "chain=KT40AudioProcessor::processBlock("
)

# count OUT QEMU-COMMAND... -- NM BINARY [--singlestep] -- RENDER-OPTIONS...: region counts into OUT
count() {
    local out=$1; shift
    local qemu=() counting=() options=()
    while [ "$1" != -- ]; do qemu+=("$1"); shift; done; shift
    while [ "$1" != -- ]; do counting+=("$1"); shift; done; shift
    options=("$@")
    local nm=${counting[0]} binary=${counting[1]} flags=("${counting[@]:2}")
    local fifo=$out.fifo
    mkfifo "$fifo"
    python3 "$counter" "${flags[@]}" "$nm" "$binary" "$fifo" "${regions[@]}" > "$out" &
    local reader=$!
    # qemu's warnings about processor features TCG lacks go to a file, shown on failure.
    "${qemu[@]}" -d in_asm,exec,nochain -D "$fifo" "$binary" "${options[@]}" > /dev/null 2> "$out.err" \
        || { cat "$out.err" >&2; kill "$reader" 2> /dev/null; return 1; }
    wait "$reader"
    rm -f "$fifo"
}

# column NAME QEMU-COMMAND... -- NM BINARY [--singlestep]: both settings, both lengths
column() {
    local name=$1; shift
    local qemu=()
    while [ "$1" != -- ]; do qemu+=("$1"); shift; done; shift
    for setting in thd100 thd0; do
        local thd=100
        [ $setting = thd0 ] && thd=0
        for length in short long; do
            count "$work/$name.$setting.$length" "${qemu[@]}" -- "$@" -- \
                  --thd $thd "${worst[@]}" "$work/$length.wav" "$work/$name.$setting.$length.wav"
        done
    done
}

# The x86 disassembler of qemu miscounts VEX-coded blocks, so amd64 runs one instruction a block.
column avx2 qemu-x86_64-static -cpu Haswell -singlestep -- nm "$amd64" --singlestep &
avx2=$!
column sse2 qemu-x86_64-static -cpu Nehalem -singlestep -- nm "$amd64" --singlestep &
sse2=$!
column arm64 qemu-aarch64-static -- aarch64-linux-gnu-nm "$arm64" &
arm=$!
wait $avx2 && wait $sse2 && wait $arm

# The three renders of each setting must agree to the bit: the same work was counted.
for setting in thd100 thd0; do
    cmp -s "$work/avx2.$setting.long.wav" "$work/sse2.$setting.long.wav" \
        && cmp -s "$work/avx2.$setting.long.wav" "$work/arm64.$setting.long.wav" \
        || echo "warning: the three builds' renders differ ($setting)" >&2
done

python3 - "$work" "$frames" <<'EOF'
import sys
work, frames = sys.argv[1], int(sys.argv[2])
def per_frame(column, setting, region):
    read = lambda length: {l.split()[0]: int(l.split()[1]) for l in open(f'{work}/{column}.{setting}.{length}')}
    return (read('long')[region] - read('short')[region]) / frames
rows = [
    ('compressor pass (with its 20 Hz high-pass)', 'thd100', 'compressor'),
    ('  of it: gain computer and look-ahead', 'thd100', 'section'),
    ('saturation pass, THD 100 % (x4 + tanh)', 'thd100', 'saturation'),
    ('  of it: oversampling up and down', 'thd100', 'oversampling'),
    ('  of it: tanh, 8 values a frame', 'thd100', 'tanh'),
    ('whole chain, THD 100 %, limit', 'thd100', 'chain'),
    ('whole chain, THD 0, limit', 'thd0', 'chain'),
]
print(f'instructions per stereo frame at 48 kHz, the demo from 10 s, difference of {frames} frames')
print(f'{"pass":44}{"amd64 AVX2":>12}{"amd64 SSE2":>12}{"arm64":>10}')
for label, setting, region in rows:
    print(f'{label:44}' + ''.join(f'{per_frame(c, setting, region):{w}.1f}' for c, w in (('avx2', 12), ('sse2', 12), ('arm64', 10))))
EOF

# callgrind on this machine's own processor, as a check of the counting above.
if command -v valgrind > /dev/null && command -v callgrind_annotate > /dev/null; then
    for length in short long; do
        valgrind --tool=callgrind --callgrind-out-file="$work/cg.$length" "$amd64" --thd 100 "${worst[@]}" \
                 "$work/$length.wav" "$work/cg.$length.wav" > /dev/null 2>&1
        callgrind_annotate --inclusive=yes --threshold=100 "$work/cg.$length" > "$work/cg.$length.txt" 2> /dev/null
    done
    chain() { grep -F 'KT40AudioProcessor::processBlock(juce' "$work/cg.$1.txt" | head -1 | awk '{gsub(",", "", $1); print $1}'; }
    clone=default
    grep -qF '[clone .avx2]' "$work/cg.long.txt" && clone=avx2
    python3 -c "print(f'callgrind, {\"$clone\"} clones on this machine: whole chain, THD 100 %, limit {($(chain long) - $(chain short)) / $frames:.1f}')"
fi

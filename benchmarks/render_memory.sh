#!/usr/bin/env bash
# Peak memory (maximum resident set size) of kt40-render for a 10-minute and a
# 3-hour 48 kHz stereo 16-bit input; the two must differ by less than 10 MB, as
# the renderer streams. Needs about 7 GB of free space in the temporary folder
# for the 3-hour input and its output, both deleted afterwards.
#   bash benchmarks/render_memory.sh [build/tools/kt40-render]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
render=$(realpath "${1:-$root/build/tools/kt40-render}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work

peak_kb() { # input
    /usr/bin/time -f %M "$render" --threshold -18 "$1" "$work/out.wav" 2>&1 > /dev/null | tail -1
    rm -f "$work/out.wav"
}

python3 -W ignore "$root/tests/wavtool.py" long "$work/short.wav" 600
short=$(peak_kb "$work/short.wav")
rm "$work/short.wav"
python3 -W ignore "$root/tests/wavtool.py" long "$work/long.wav" 10800
long=$(peak_kb "$work/long.wav")

echo "peak memory: 10 minutes ${short} kB, 3 hours ${long} kB, difference $((long - short)) kB"
[ $((long - short)) -lt 10240 ]

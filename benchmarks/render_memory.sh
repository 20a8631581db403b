#!/usr/bin/env bash
# Peak memory (maximum resident set size) and CPU time of kt40-render for a
# 10-minute and a 3-hour 48 kHz stereo 16-bit input; the peaks must differ by
# less than 10 MB, as the renderer streams. Needs about 7 GB of free space in the temporary folder
# for the 3-hour input and its output, both deleted afterwards.
#   bash benchmarks/render_memory.sh [build/tools/kt40-render]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
render=$(realpath "${1:-$root/build/tools/kt40-render}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work

measure() { # input; prints the peak in kB, then the user and system CPU seconds
    /usr/bin/time -f "%M %U %S" "$render" --threshold -18 "$1" "$work/out.wav" 2>&1 > /dev/null | tail -1
    rm -f "$work/out.wav"
}

python3 -W ignore "$root/tests/wavtool.py" long "$work/short.wav" 600
read -r short short_user short_sys <<< "$(measure "$work/short.wav")"
rm "$work/short.wav"
python3 -W ignore "$root/tests/wavtool.py" long "$work/long.wav" 10800
read -r long long_user long_sys <<< "$(measure "$work/long.wav")"

echo "10 minutes: peak ${short} kB, CPU ${short_user} s user ${short_sys} s system"
echo "3 hours:    peak ${long} kB, CPU ${long_user} s user ${long_sys} s system"
echo "peak difference $((long - short)) kB (must stay under 10240)"
[ $((long - short)) -lt 10240 ]

#!/usr/bin/env bash
# lv2apply (lilv-utils) knows only audio and control ports and offers the
# plug-in no feature at all; it leaves out the optional atom ports and runs the
# built bundle over the dry demo mix, one frame a run, with control values set.
# Its output must be the renderer's in blocks of one frame with the same
# settings, sample for sample, shifted by the latency it does not compensate.
set -u
bundle=$1 uri=$2 render=$3
. "$(dirname "$0")/lv2_host_env.sh"
isolate_lv2_bundle "$bundle"
cd "$work" || exit 1

"$render" --demo --bypass dry.wav > /dev/null
latency=$("$render" dry.wav reference.wav | sed -n 's/^latency *\([0-9]*\) samples.*/\1/p')

# lv2apply arguments | renderer arguments
cases=(
    "-c thresh -12|--threshold -12"
    "-c limit 1 -c input 3 -c distort 50 -c makeup 6 -c thresh -20|--mode limit --input-gain 3 --thd 50 --makeup 6 --threshold -20"
    "-c bypass 1 -c makeup 12|--bypass --makeup 12"
)
for c in "${cases[@]}"; do
    IFS='|' read -r host renderer <<< "$c"
    read -ra host_args <<< "$host"
    read -ra render_args <<< "$renderer"
    rm -f host.wav rendered.wav
    timeout 120 lv2apply -i dry.wav -o host.wav "${host_args[@]}" "$uri" > host.log 2>&1
    check "lv2apply $host runs the plug-in (status $?)" test -s host.wav
    "$render" --block 1 "${render_args[@]}" dry.wav rendered.wav > /dev/null
    check "lv2apply $host equals kt40-render $renderer" equals "$(tool delayeddiff rendered.wav host.wav "$latency")" 0
done

[ "$failed" -ne 0 ] && { echo "--- last lv2apply ---"; cat host.log; }
report

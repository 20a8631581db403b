#!/usr/bin/env bash
# lv2file, a plain LV2 host, runs the built bundle over the dry demo mix with
# control port values and the bundle's presets; its output must be the
# renderer's with the same settings, sample for sample (lv2file does not
# compensate the latency, so its output is shifted by it).
set -u
bundle=$1 uri=$2 render=$3
. "$(dirname "$0")/lv2_host_env.sh"
isolate_lv2_bundle "$bundle"
cd "$work" || exit 1

check "lv2file lists the bundle's presets" test "$(lv2file -L "$uri" | sed -n 's/^Preset: //p' | sort | paste -sd '|')" = \
    "Init|Limiter|Saturated Compression|Vocal Compression"

"$render" --demo --bypass dry.wav > /dev/null
latency=$("$render" dry.wav reference.wav | sed -n 's/^latency *\([0-9]*\) samples.*/\1/p')

# lv2file arguments | renderer arguments
cases=(
    "-p thresh:-12|--threshold -12"
    "-p thresh:-20 -p limit:1 -p makeup:6 -p input:3|--threshold -20 --mode limit --makeup 6 --input-gain 3"
    "-p distort:100 -p thresh:-6|--thd 100 --threshold -6"
    "-p bypass:1 -p makeup:12|--bypass --makeup 12"
    "-P Limiter|--preset Limiter"
    "-P Vocal_Compression -p thresh:-3|--preset Vocal_Compression --threshold -3"
)
for c in "${cases[@]}"; do
    IFS='|' read -r host renderer <<< "$c"
    # Preset names hold a space; the table writes it as '_'.
    read -ra host_args <<< "$host"
    read -ra render_args <<< "$renderer"
    host_args=("${host_args[@]//_/ }")
    render_args=("${render_args[@]//_/ }")
    rm -f host.wav rendered.wav
    lv2file --ignore-clipping -i dry.wav -o host.wav "${host_args[@]}" "$uri" > host.log 2>&1
    "$render" "${render_args[@]}" dry.wav rendered.wav > /dev/null
    check "lv2file $host equals kt40-render $renderer" test "$(tool delayeddiff rendered.wav host.wav "$latency")" = 0
done

report

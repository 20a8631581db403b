#!/usr/bin/env bash
# The built LV2 bundle in real LV2 hosts: lilv lists and describes it, and
# jalv runs it for a few seconds against a JACK server on the dummy backend.
set -u
bundle=$1 uri=$2 name=$3
work=$(mktemp -d)
jackd_pid=
cleanup() {
    [ -n "$jackd_pid" ] && kill "$jackd_pid" 2>/dev/null && wait "$jackd_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# Instances create their per-user folders under ~/.config; keep them in here.
export HOME=$work/home
mkdir -p "$HOME"

# Hosts search LV2_PATH; give them only this build's bundle.
export LV2_PATH=$work/lv2
mkdir -p "$LV2_PATH"
ln -s "$(cd "$bundle" && pwd)" "$LV2_PATH/$(basename "$bundle")"

passed=0 failed=0
check() {
    local what=$1; shift
    if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAIL: $what"; fi
}

check "lv2ls lists the plug-in" bash -c "lv2ls | grep -Fxq '$uri'"
lv2info "$uri" > "$work/info.txt" 2>&1
check "lv2info shows the full name" grep -Fq "Name:              $name" "$work/info.txt"

# lilv's benchmark offers few features; blocks above the largest maximum run in chunks.
lv2bench -n 96000 -b 10000 "$uri" > "$work/lv2bench.log" 2>&1
echo "exit status $?" >> "$work/lv2bench.log"
check "lv2bench runs the plug-in" grep -Eq "^[0-9.e+-]+ $uri\$" "$work/lv2bench.log"

# Parameters of the generated description, in order of appearance.
ttl=$bundle/dsp.ttl
labels=$(awk '/a lv2:Parameter/ { getline; sub(/^[ \t]*rdfs:label "/, ""); sub(/" ;$/, ""); print }' "$ttl" | paste -sd '|')
check "nine parameters by name, in order" test "$labels" = \
    "Input Gain|Mode|Total Harmonic Distortion|Make up Gain|Threshold|Bypass|Not used|Not used|Not used"
uris=$(grep -B1 'a lv2:Parameter' "$ttl" | grep '^plug:' | sort -u | wc -l)
check "nine distinct parameter URIs" test "$uris" -eq 9

# jalv against a JACK server without audio hardware.
export JACK_NO_AUDIO_RESERVATION=1
export JACK_DEFAULT_SERVER=kt40-test-$$
jackd --no-realtime -d dummy -r 48000 -p 512 > "$work/jackd.log" 2>&1 &
jackd_pid=$!
for _ in $(seq 50); do
    jack_lsp > /dev/null 2>&1 && break
    sleep 0.2
done

# jalv quits at the end of its command input, so keep that open while it runs.
started=$(date +%s)
sleep 6 | { timeout --preserve-status -s INT 4 jalv "$uri" > "$work/jalv.log" 2>&1; echo "$? $(date +%s)" > "$work/jalv.status"; }
read -r status ended < "$work/jalv.status"
check "jalv kept running until interrupted" test $(( ended - started )) -ge 4
# jalv runs the plug-in until interrupted, then must shut down cleanly with status 0.
check "jalv ran and exited cleanly on interrupt" test "$status" -eq 0
check "jalv loaded the plug-in" grep -Fq "$uri" "$work/jalv.log"
check "jalv reported no error" bash -c "! grep -Eiq 'error|failed|assert' '$work/jalv.log'"

# The plug-in's own editor in jalv.gtk3: a drag on the threshold knob and a
# click on Bypass must reach the host as patch:Set messages.
bash "$(dirname "$0")/../with_display.sh" bash "$(dirname "$0")/lv2_ui_drag.sh" "$uri" "$work/jalv-ui.log" 2> "$work/jalv-ui.err"
check "jalv.gtk3 showed the plug-in's editor" grep -q "ui window" "$work/jalv-ui.err"
values_of() {
    grep -A2 'a patch:Set' "$work/jalv-ui.log" | grep -A1 "patch:property <$uri:$1>" \
        | sed -n 's/.*patch:value "\{0,1\}\([-0-9.a-z]*\).*/\1/p'
}
# Values in the editor's units (dB, %, toggles) reach the host before anything moves.
check "jalv hears all nine values from the start" test "$(for p in input limit distort makeup thresh bypass spare1 spare2 spare3; do
    values_of $p | head -1; done | paste -sd ' ')" = "0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 100.0"
check "a drag in the editor reaches jalv as threshold changes in dB" test "$(values_of thresh | awk '$1 < -0.5' | wc -l)" -ge 1
check "a click on Bypass reaches jalv as bypass on" test "$(values_of bypass | tail -1)" = "1.0"

# JUCE's generated description carries two notes on doap:Project; nothing else may fail.
lv2_validate "$bundle"/*.ttl > "$work/validate.log" 2>&1
check "lv2_validate reports only the two doap notes" test "$(grep -c '^error:' "$work/validate.log")" -eq 2
check "lv2_validate's two errors are the doap notes" test "$(grep -A1 '^error:' "$work/validate.log" | grep -c 'doap#Project')" -eq 2

[ "$failed" -ne 0 ] && { echo "--- lv2bench ---"; cat "$work/lv2bench.log"; echo "--- lv2_validate ---"; cat "$work/validate.log"; echo "--- jalv ---"; cat "$work/jalv.log"; echo "--- jalv.gtk3 ---"; cat "$work/jalv-ui.log" "$work/jalv-ui.err"; echo "--- jackd ---"; cat "$work/jackd.log"; }

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]

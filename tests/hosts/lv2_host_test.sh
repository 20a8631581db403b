#!/usr/bin/env bash
# The built LV2 bundle in real LV2 hosts: lilv lists and describes it, and
# jalv runs it for a few seconds against a JACK server on the dummy backend,
# with the threshold set by symbol.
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
# With lv2core's class tree beside it, as every installed host has it.
mkdir -p "$work/specs" && ln -s /usr/lib/lv2/core.lv2 "$work/specs/"
LV2_PATH="$LV2_PATH:$work/specs" lv2info "$uri" > "$work/info-classes.txt" 2>&1
check "lv2info classes it as a compressor" grep -Fq "Class:             Compressor Plugin" "$work/info-classes.txt"

# lilv's benchmark offers few features; blocks above the largest maximum run in chunks.
lv2bench -n 96000 -b 10000 "$uri" > "$work/lv2bench.log" 2>&1
echo "exit status $?" >> "$work/lv2bench.log"
check "lv2bench runs the plug-in" grep -Eq "^[0-9.e+-]+ $uri\$" "$work/lv2bench.log"

# The parameters as lv2info shows them: control input ports without a designation
# (those are the host's own: free-wheeling, enabled), as symbol=name in port order.
ports=$(awk '
    function flush() { if (control && input && ! designated) print symbol "=" name }
    /^\tPort [0-9]+:/ { flush(); control = input = designated = 0; symbol = name = "" }
    /#ControlPort$/ { control = 1 }
    /#InputPort$/ { input = 1 }
    /^\t\tDesignation:/ { designated = 1 }
    /^\t\tSymbol:/ { symbol = $2 }
    /^\t\tName:/ { sub(/^\t\tName: +/, ""); name = $0 }
    END { flush() }' "$work/info.txt")
check "nine parameter ports by name, in order" test "$(echo "$ports" | cut -d= -f2 | paste -sd '|')" = \
    "Input Gain|Mode|Total Harmonic Distortion|Make up Gain|Threshold|Bypass|Not used|Not used|Not used"
check "nine parameter ports by symbol, in order" test "$(echo "$ports" | cut -d= -f1 | paste -sd ' ')" = \
    "input limit distort makeup thresh bypass spare1 spare2 spare3"

# jalv against a JACK server without audio hardware.
export JACK_NO_AUDIO_RESERVATION=1
export JACK_DEFAULT_SERVER=kt40-test-$$
jackd --no-realtime -d dummy -r 48000 -p 512 > "$work/jackd.log" 2>&1 &
jackd_pid=$!
for _ in $(seq 50); do
    jack_lsp > /dev/null 2>&1 && break
    sleep 0.2
done

# jalv quits at the end of its command input, so keep that open while it runs;
# its console lists the controls on request, after the prompt.
started=$(date +%s)
{ sleep 2; echo controls; sleep 4; } \
    | { timeout --preserve-status -s INT 4 jalv -c thresh=-12 "$uri" > "$work/jalv.log" 2>&1; echo "$? $(date +%s)" > "$work/jalv.status"; }
read -r status ended < "$work/jalv.status"
check "jalv kept running until interrupted" test $(( ended - started )) -ge 4
# jalv runs the plug-in until interrupted, then must shut down cleanly with status 0.
check "jalv ran and exited cleanly on interrupt" test "$status" -eq 0
check "jalv loaded the plug-in" grep -Fq "$uri" "$work/jalv.log"
check "jalv reported no error" bash -c "! grep -Eiq 'error|failed|assert' '$work/jalv.log'"
check "jalv -c sets the threshold by symbol: controls shows thresh = -12" \
    bash -c "sed -n '/^> /,\$p' '$work/jalv.log' | grep -Fxq 'thresh = -12.000000'"

# JUCE's generated description carries two notes on doap:Project; nothing else may fail.
lv2_validate "$bundle"/*.ttl > "$work/validate.log" 2>&1
check "lv2_validate reports only the two doap notes" test "$(grep -c '^error:' "$work/validate.log")" -eq 2
check "lv2_validate's two errors are the doap notes" test "$(grep -A1 '^error:' "$work/validate.log" | grep -c 'doap#Project')" -eq 2

[ "$failed" -ne 0 ] && { echo "--- lv2bench ---"; cat "$work/lv2bench.log"; echo "--- lv2_validate ---"; cat "$work/validate.log"; echo "--- jalv ---"; cat "$work/jalv.log"; echo "--- jackd ---"; cat "$work/jackd.log"; }

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]

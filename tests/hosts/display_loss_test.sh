#!/usr/bin/env bash
# A headless host keeps running when the X server goes away: jalv runs the LV2
# on a dummy JACK server, with a display of the test's own that the plug-in's
# JUCE connects to although no editor ever opens. The display is killed; jalv
# must stay up, keep processing audio, and still quit cleanly.
set -u
bundle=$1 uri=$2
work=$(mktemp -d)
jackd_pid= xvfb_pid= jalv_pid= tone_pid=
cleanup() {
    [ -n "$tone_pid" ] && kill "$tone_pid" 2>/dev/null
    [ -n "$jalv_pid" ] && kill -9 "$jalv_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    [ -n "$jackd_pid" ] && kill "$jackd_pid" 2>/dev/null && wait "$jackd_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

passed=0 failed=0
check() {
    local what=$1; shift
    if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAIL: $what"; fi
}
# Waits up to a minute for a command to succeed; machines under load are slow.
wait_for() {
    for _ in $(seq 600); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

export HOME=$work/home
mkdir -p "$HOME"
export LV2_PATH=$work/lv2
mkdir -p "$LV2_PATH"
ln -s "$(cd "$bundle" && pwd)" "$LV2_PATH/$(basename "$bundle")"

Xvfb -displayfd 3 -nolisten tcp 3> "$work/display" 2> "$work/xvfb.log" &
xvfb_pid=$!
wait_for test -s "$work/display" || { echo "Xvfb did not start"; exit 1; }
export DISPLAY=:$(head -n1 "$work/display")

export JACK_NO_AUDIO_RESERVATION=1
export JACK_DEFAULT_SERVER=kt40-display-loss-$$
lsp() { JACK_NO_START_SERVER=1 jack_lsp "$@" 2>/dev/null; }
jackd --no-realtime -d dummy -r 48000 -p 512 > "$work/jackd.log" 2>&1 &
jackd_pid=$!
wait_for lsp > /dev/null || { echo "jackd did not start"; cat "$work/jackd.log"; exit 1; }

# jalv reads commands from its input and quits at its end: hold it open.
client=kt40-display-loss
mkfifo "$work/commands"
jalv -n "$client" "$uri" < "$work/commands" > "$work/jalv.log" 2>&1 &
jalv_pid=$!
exec 7> "$work/commands"
has_ports() { [ "$(lsp | grep -c "^$client:audio_")" -eq 4 ]; }
check "jalv runs the plug-in" wait_for has_ports

kill "$xvfb_pid"
wait "$xvfb_pid" 2>/dev/null
xvfb_pid=
# jalv reads the lost connection at once; give a loaded machine time to get there.
sleep 3
check "jalv survives the X server" kill -0 "$jalv_pid"

# A tone through the plug-in, recorded from its outputs: it still processes.
# (Helpers must not hold jalv's input open.)
jack_simple_client > /dev/null 2>&1 7>&- &
tone_pid=$!
has_tone() { lsp | grep -q '^jack_simple_client:output2'; }
wait_for has_tone
jack_connect jack_simple_client:output1 "$client:audio_in_1" 7>&-
jack_connect jack_simple_client:output2 "$client:audio_in_2" 7>&-
jack_rec -f "$work/out.wav" -d 2 "$client:audio_out_1" "$client:audio_out_2" > "$work/rec.log" 2>&1 7>&-
peak() {
    python3 -c 'import sys, wave, array
w = wave.open(sys.argv[1]); a = array.array("h", w.readframes(w.getnframes()))
print(max((abs(x) for x in a), default=0))' "$1" 2>/dev/null || echo 0
}
check "the plug-in still passes audio after the display is gone" test "$(peak "$work/out.wav")" -gt 1000

# End of input: jalv quits, shutting JUCE down with the display gone.
exec 7>&-
jalv_gone() { ! kill -0 "$jalv_pid" 2>/dev/null; }
check "jalv quits cleanly" wait_for jalv_gone
if kill -0 "$jalv_pid" 2>/dev/null; then
    gdb -p "$jalv_pid" -batch -ex 'thread apply all bt 12' 2>&1 | grep -E '^(#|Thread)'
else
    wait "$jalv_pid"
    check "with status 0" test $? -eq 0
    jalv_pid=
fi

if [ "$failed" -ne 0 ]; then
    for f in jalv rec jackd; do echo "--- $f ---"; tail -n 20 "$work/$f.log"; done
fi
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]

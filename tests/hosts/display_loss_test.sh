#!/usr/bin/env bash
# Headless hosts keep running when the X server goes away. The plug-in's JUCE
# connects to the display although no editor ever opens; each host gets a
# display of the test's own, which is then killed. The host must stay up,
# keep processing audio, and still quit cleanly.
#   jalv runs the LV2 on a dummy JACK server;
#   kt40-vst3-host --headless runs the VST3 on an audio thread of its own.
set -u
lv2_bundle=$1 uri=$2 vst3_host=$3 vst3_bundle=$(cd "$4" && pwd)
work=$(mktemp -d)
jackd_pid= xvfb_pid= host_pid= tone_pid=
cleanup() {
    [ -n "$tone_pid" ] && kill "$tone_pid" 2>/dev/null
    [ -n "$host_pid" ] && kill -9 "$host_pid" 2>/dev/null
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
    local deadline=$((SECONDS + 60))
    while [ "$SECONDS" -lt "$deadline" ]; do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

export HOME=$work/home
mkdir -p "$HOME"

start_display() {
    rm -f "$work/display"
    Xvfb -displayfd 3 -nolisten tcp -noreset 3> "$work/display" 2> "$work/xvfb.log" &
    xvfb_pid=$!
    wait_for test -s "$work/display" || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
    export DISPLAY=:$(head -n1 "$work/display")
}

kill_display() {
    kill "$xvfb_pid"
    wait "$xvfb_pid" 2>/dev/null
    xvfb_pid=
}

# The host reads its input and quits at its end: hold that open on fd 7.
# (Helpers started meanwhile must not inherit it.)
start_host() { # log, command...
    local log=$1; shift
    rm -f "$work/input"
    mkfifo "$work/input"
    "$@" < "$work/input" > "$log" 2>&1 &
    host_pid=$!
    exec 7> "$work/input"
}

host_gone() { ! kill -0 "$host_pid" 2>/dev/null; }

# Ends the host's input and waits for it; its exit status, or 124 if it hangs.
quit_host() {
    exec 7>&-
    local status=124
    if wait_for host_gone; then
        wait "$host_pid"
        status=$?
    else
        gdb -p "$host_pid" -batch -ex 'thread apply all bt 12' 2>&1 | grep -E '^(#|Thread)'
    fi
    host_pid=
    return "$status"
}

# A lost connection is read at once; give a loaded machine time to get there.
survives_display() {
    kill_display
    sleep 3
    kill -0 "$host_pid"
}

# --- LV2 in jalv ---
export LV2_PATH=$work/lv2
mkdir -p "$LV2_PATH"
ln -s "$(cd "$lv2_bundle" && pwd)" "$LV2_PATH/$(basename "$lv2_bundle")"

export JACK_NO_AUDIO_RESERVATION=1
export JACK_DEFAULT_SERVER=kt40-display-loss-$$
lsp() { JACK_NO_START_SERVER=1 jack_lsp "$@" 2>/dev/null; }
jackd --no-realtime -d dummy -r 48000 -p 512 > "$work/jackd.log" 2>&1 &
jackd_pid=$!
wait_for lsp > /dev/null || { echo "jackd did not start"; cat "$work/jackd.log"; exit 1; }

start_display
client=kt40-display-loss
start_host "$work/jalv.log" jalv -n "$client" "$uri"
has_ports() { [ "$(lsp | grep -c "^$client:audio_")" -eq 4 ]; }
check "jalv runs the plug-in" wait_for has_ports
check "jalv survives the X server" survives_display

# A tone through the plug-in, recorded from its outputs: it still processes.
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
check "the LV2 still passes audio after the display is gone" test "$(peak "$work/out.wav")" -gt 1000
kill "$tone_pid" 2>/dev/null
tone_pid=

# End of input: jalv quits, shutting JUCE down with the display gone.
check "jalv quits cleanly" quit_host

# --- VST3 in a headless JUCE host ---
start_display
start_host "$work/vst3.log" "$vst3_host" --headless "$vst3_bundle"
blocks() { sed -n 's/^blocks \([0-9]*\)$/\1/p' "$work/vst3.log" | tail -n1; }
more_blocks_than() { [ "$(blocks)" -gt "$1" ] 2>/dev/null; }
check "the VST3 host processes" wait_for more_blocks_than 10
check "the VST3 host survives the X server" survives_display
check "the VST3 keeps processing after the display is gone" wait_for more_blocks_than $(( $(blocks) + 50 ))
check "the VST3 host quits cleanly, every block finite and not silent" quit_host

if [ "$failed" -ne 0 ]; then
    for f in jalv rec vst3 jackd; do echo "--- $f ---"; tail -n 20 "$work/$f.log"; done
fi
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]

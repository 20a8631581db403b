#!/usr/bin/env bash
# jalv runs the built bundle on a JACK server on the dummy backend with control
# values given by symbol (-c); our JACK client plays the dry demo mix through
# it with the server freewheeling and records what comes back. That must be
# the renderer's output with the same settings, sample for sample, shifted by
# a fixed number of frames: the plug-in's latency (jalv does not compensate
# it) plus the period the loop client -> jalv -> client costs.
set -u
bundle=$1 uri=$2 render=$3 player=$4
. "$(dirname "$0")/lv2_host_env.sh"
jalv_pid= jackd_pid=
cleanup() {
    [ -n "$jalv_pid" ] && kill -9 "$jalv_pid" 2>/dev/null
    [ -n "$jackd_pid" ] && kill "$jackd_pid" 2>/dev/null && wait "$jackd_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

isolate_lv2_bundle "$bundle"
cd "$work" || exit 1

export JACK_NO_AUDIO_RESERVATION=1
export JACK_DEFAULT_SERVER=kt40-jalv-$$
period=512
jackd --no-realtime -d dummy -r 48000 -p "$period" > jackd.log 2>&1 &
jackd_pid=$!
# Our own queries must never start a server on their own.
lsp() { JACK_NO_START_SERVER=1 jack_lsp 2>/dev/null; }
wait_for lsp > /dev/null || { echo "FAIL: jackd did not start"; cat jackd.log; exit 1; }

"$render" --demo --bypass dry.wav > /dev/null
latency=$("$render" dry.wav reference.wav | sed -n 's/^latency *\([0-9]*\) samples.*/\1/p')
# A second of silence after the file brings back everything the plug-in and the graph delay.
tail=48000

# jalv arguments | renderer arguments
cases=(
    "-c thresh=-12|--threshold -12"
    "-c limit=1 -c thresh=-20 -c makeup=6 -c input=3|--mode limit --threshold -20 --makeup 6 --input-gain 3"
    "-c distort=100 -c thresh=-6|--thd 100 --threshold -6"
)
jalv_gone() { ! kill -0 "$jalv_pid" 2>/dev/null; }
jalv_ports_up() { lsp | grep -Fxq "$name:audio_out_2"; }
frames=$(tool info dry.wav | cut -d' ' -f5)

n=0
for c in "${cases[@]}"; do
    IFS='|' read -r host renderer <<< "$c"
    read -ra host_args <<< "$host"
    read -ra render_args <<< "$renderer"
    n=$((n + 1))
    name=kt40-jalv-$$-$n
    rm -f recorded.wav rendered.wav

    # The plug-in runs on silence until the client plays: it is at rest when the file starts.
    jalv -x -n "$name" -i "${host_args[@]}" "$uri" < /dev/null > "jalv-$n.log" 2>&1 &
    jalv_pid=$!
    if wait_for jalv_ports_up; then
        "$player" "$name" dry.wav recorded.wav "$tail" > "player-$n.log" 2>&1
        check "the client played the demo through jalv $host" test $? -eq 0
    else
        check "jalv $host showed its ports" false
    fi
    # jalv runs until interrupted, then must shut down cleanly with status 0.
    kill -INT "$jalv_pid" 2>/dev/null
    status=124
    if wait_for jalv_gone; then wait "$jalv_pid"; status=$?; fi
    check "jalv $host exited cleanly on interrupt" test "$status" -eq 0
    [ "$status" -eq 124 ] && kill -9 "$jalv_pid" 2>/dev/null
    jalv_pid=

    "$render" "${render_args[@]}" dry.wav rendered.wav > /dev/null
    # The whole file must match at one of the few offsets the graph can add.
    offset=
    [ -f recorded.wav ] && check "the recording holds the file and the silence after it" \
        test "$(tool info recorded.wav)" = "2 48000 32 float $((frames + tail))"
    for k in 0 1 2; do
        if [ -f recorded.wav ] && [ "$(tool delayeddiff rendered.wav recorded.wav $((latency + k * period)))" = 0 ]; then
            offset=$((latency + k * period))
            break
        fi
    done
    check "jalv $host equals kt40-render $renderer, shifted by latency and periods" test -n "$offset"
    [ -n "$offset" ] && echo "jalv $host: equal at an offset of $offset frames (latency $latency, period $period)"
done

[ "$failed" -ne 0 ] && { for f in jalv-*.log player-*.log jackd.log; do echo "--- $f ---"; cat "$f"; done; }

report

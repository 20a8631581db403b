#!/usr/bin/env bash
# The Standalone against a JACK server on the dummy backend: it opens JACK by
# itself, its inputs hear the capture ports and its outputs feed the playback
# ports; with no server it starts none and runs on. Needs a display: run it
# on a virtual display of its own.
set -u
app=$1 client=$2
work=$(mktemp -d)
app_pid= jackd_pid=
cleanup() {
    [ -n "$app_pid" ] && kill -9 "$app_pid" 2>/dev/null
    [ -n "$jackd_pid" ] && kill "$jackd_pid" 2>/dev/null && wait "$jackd_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

passed=0 failed=0
check() { # description, then a command that must succeed
    local what=$1; shift
    if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAIL: $what"; fi
}

# A fresh home: no stored audio settings, and the settings file stays in here.
export HOME=$work/home
unset XDG_CONFIG_HOME
mkdir -p "$HOME"
export JACK_NO_AUDIO_RESERVATION=1
export JACK_DEFAULT_SERVER=kt40-standalone-$$

start_app() { # log file
    "$app" > "$1" 2>&1 &
    app_pid=$!
}

# Sends the interrupt JUCE answers by quitting; the exit status tells whether it shut down cleanly.
stop_app() {
    kill -INT "$app_pid" 2>/dev/null
    local status=124
    for _ in $(seq 100); do
        if ! kill -0 "$app_pid" 2>/dev/null; then
            wait "$app_pid"
            status=$?
            break
        fi
        sleep 0.1
    done
    app_pid=
    return "$status"
}

# Our own queries must never start a server on their own.
lsp() { JACK_NO_START_SERVER=1 jack_lsp "$@" 2>/dev/null; }
running() { lsp > /dev/null; }
ports() { lsp | grep -F "$client:" ; }

# Connections of one port, as jack_lsp -c lists them: indented under the port.
connections_of() {
    lsp -c | awk -v port="$1" '
        /^[^ \t]/ { current = $0; next }
        current == port { sub(/^[ \t]+/, ""); print }'
}

# 1. No server: nothing is started on the app's behalf, and it runs on (ALSA or no device).
start_app "$work/alone.log"
sleep 3
check "without a server the Standalone keeps running" kill -0 "$app_pid"
check "the Standalone starts no JACK server" bash -c '! JACK_NO_START_SERVER=1 jack_lsp > /dev/null 2>&1'
check "the Standalone quits cleanly without JACK" stop_app

# 2. With a server on the dummy backend.
jackd --no-realtime -d dummy -r 48000 -p 256 -C 2 -P 2 > "$work/jackd.log" 2>&1 &
jackd_pid=$!
for _ in $(seq 50); do
    running && break
    sleep 0.2
done
check "jackd runs" running

start_app "$work/jack.log"
for _ in $(seq 100); do
    [ "$(ports | wc -l)" -ge 4 ] && break
    sleep 0.1
done
sleep 0.5

expected_ports="$client:in_1|$client:in_2|$client:out_1|$client:out_2"
check "the Standalone registers two inputs and two outputs" \
    test "$(ports | sort | paste -sd '|')" = "$expected_ports"
check "input 1 hears capture 1" test "$(connections_of "$client:in_1")" = "system:capture_1"
check "input 2 hears capture 2" test "$(connections_of "$client:in_2")" = "system:capture_2"
check "output 1 feeds playback 1" test "$(connections_of "$client:out_1")" = "system:playback_1"
check "output 2 feeds playback 2" test "$(connections_of "$client:out_2")" = "system:playback_2"

check "the Standalone quits cleanly" stop_app
check "its ports are gone" test -z "$(ports)"
check "jackd survived the Standalone" running

if [ "$failed" -ne 0 ]; then
    for f in alone jack jackd; do echo "--- $f ---"; cat "$work/$f.log"; done
    lsp -c
fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]

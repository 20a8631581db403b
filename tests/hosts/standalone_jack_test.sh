#!/usr/bin/env bash
# The Standalone against a JACK server on the dummy backend: it opens JACK by
# itself, its inputs hear the capture ports and its outputs feed the playback
# ports; with no server it starts none and runs on. Needs a display: run it
# on a virtual display of its own. On a loaded machine everything here can
# take many seconds, so the test waits for what happens, never a fixed time.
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
    if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAIL: $what"; return 1; fi
}

# A fresh home: no stored audio settings, and the settings file stays in here.
export HOME=$work/home
unset XDG_CONFIG_HOME
mkdir -p "$HOME"
export JACK_NO_AUDIO_RESERVATION=1
export JACK_DEFAULT_SERVER=kt40-standalone-$$

# Waits up to two minutes for a command to succeed.
wait_for() {
    local deadline=$((SECONDS + 120))
    while [ "$SECONDS" -lt "$deadline" ]; do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

# A job started with & ignores SIGINT until the app installs its handler; with the
# default action an interrupt that comes too early ends the app instead of
# being lost.
start_app() { # log file
    env --default-signal=INT "$app" > "$1" 2>&1 &
    app_pid=$!
    started=$SECONDS
}

app_gone() { ! kill -0 "$app_pid" 2>/dev/null; }

# Its main window is up once start-up is over, whichever device it opened.
window_shown() { xdotool search --name "^$client\$" > /dev/null 2>&1; }

# Sends the interrupt the app answers by saving its settings and quitting; the
# exit status tells whether it shut down cleanly.
stop_app() {
    kill -INT "$app_pid" 2>/dev/null
    local status=124
    if wait_for app_gone; then
        wait "$app_pid"
        status=$?
    fi
    if [ "$status" -eq 124 ]; then
        backtrace "$app_pid" > "$work/stuck-$app_pid.txt"
        kill -9 "$app_pid" 2>/dev/null
    fi
    app_pid=
    return "$status"
}

# Where a process that did not quit is stuck, for the failure report.
backtrace() {
    command -v gdb > /dev/null && timeout 60 gdb -p "$1" -batch -ex 'thread apply all bt 25' 2>&1 | grep -E '^(#|Thread)'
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
check "without a server the Standalone shows its window" wait_for window_shown
check "without a server the Standalone keeps running" kill -0 "$app_pid"
check "the Standalone starts no JACK server" bash -c '! JACK_NO_START_SERVER=1 jack_lsp > /dev/null 2>&1'
check "the Standalone quits cleanly without JACK" stop_app

# 2. With a server on the dummy backend.
jackd --no-realtime -d dummy -r 48000 -p 256 -C 2 -P 2 > "$work/jackd.log" 2>&1 &
jackd_pid=$!
check "jackd runs" wait_for running

start_app "$work/jack.log"
expected_ports="$client:in_1|$client:in_2|$client:out_1|$client:out_2"
all_ports() { [ "$(ports | sort | paste -sd '|')" = "$expected_ports" ]; }
if check "the Standalone registers two inputs and two outputs" wait_for all_ports; then
    echo "ports registered $((SECONDS - started)) s after start"
    # It connects its ports after registering them.
    settle=wait_for
else
    settle=
fi
connected() { [ "$(connections_of "$client:$1")" = "$2" ]; }
check "input 1 hears capture 1" $settle connected in_1 system:capture_1
check "input 2 hears capture 2" $settle connected in_2 system:capture_2
check "output 1 feeds playback 1" $settle connected out_1 system:playback_1
check "output 2 feeds playback 2" $settle connected out_2 system:playback_2

check "the Standalone quits cleanly" stop_app
no_ports() { [ -z "$(ports)" ]; }
check "its ports are gone" wait_for no_ports
check "jackd survived the Standalone" kill -0 "$jackd_pid"
check "and still answers" wait_for running

if [ "$failed" -ne 0 ]; then
    for f in alone jack jackd; do echo "--- $f ---"; tail -n 40 "$work/$f.log"; done
    for f in "$work"/stuck-*.txt; do [ -e "$f" ] && { echo "--- $(basename "$f") ---"; cat "$f"; }; done
    lsp -c
fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]

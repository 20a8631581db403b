#!/usr/bin/env bash
# A headless host keeps running when the X server goes away while it creates
# and frees instances on several threads: the count falls to none and rises
# again, so JUCE opens and closes its display around them. Each round gives a
# new host a display of its own, kills it mid-churn, and checks that the host
# stays up, keeps making instances and quits cleanly.
#   display_loss_churn_test.sh CHURN_HOST LV2_BUNDLE [ROUNDS]
set -u
churn_host=$1 bundle=$2 rounds=${3:-5}
work=$(mktemp -d)
xvfb_pid= host_pid=
cleanup() {
    [ -n "$host_pid" ] && kill -9 "$host_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# Waits up to a minute for a command to succeed; machines under load are slow.
wait_for() {
    local deadline=$((SECONDS + 60))
    while [ "$SECONDS" -lt "$deadline" ]; do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

start_display() {
    rm -f "$work/display"
    Xvfb -displayfd 3 -nolisten tcp -noreset 3> "$work/display" 2> "$work/xvfb.log" &
    xvfb_pid=$!
    wait_for test -s "$work/display" || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
    export DISPLAY=:$(head -n1 "$work/display")
}

# The host churns until its input ends: hold that open on fd 7.
start_host() {
    rm -f "$work/input"
    mkfifo "$work/input"
    "$churn_host" "$bundle" 2 0 < "$work/input" > "$work/host.log" 2>&1 &
    host_pid=$!
    exec 7> "$work/input"
}

made() { sed -n 's/^instances \([0-9]*\)$/\1/p' "$work/host.log" | tail -n1; }
made_more_than() { [ "$(made)" -gt "$1" ] 2>/dev/null; }
host_gone() { ! kill -0 "$host_pid" 2>/dev/null; }

failed=0
fail() { echo "FAIL: round $round: $*"; tail -n 20 "$work/host.log"; failed=1; }

for round in $(seq "$rounds"); do
    start_display
    start_host
    # Churn with the display for a while; the server then dies at any moment of it.
    if ! wait_for made_more_than $((20 + RANDOM % 40)); then
        fail "the host makes no instances"
        break
    fi

    kill "$xvfb_pid"
    wait "$xvfb_pid" 2>/dev/null
    xvfb_pid=
    # A lost connection is read at once; give a loaded machine time to get there.
    sleep 3

    if host_gone; then
        wait "$host_pid"
        fail "the host ended (status $?) when the X server went away"
        host_pid=
        break
    fi

    wait_for made_more_than $(( $(made) + 20 )) || fail "the host makes no more instances after the display is gone"

    exec 7>&-
    if wait_for host_gone; then
        wait "$host_pid"
        status=$?
        [ "$status" -eq 0 ] || fail "the host quit with status $status"
    else
        gdb -p "$host_pid" -batch -ex 'thread apply all bt 12' 2>&1 | grep -E '^(#|Thread)'
        fail "the host hangs on quitting"
    fi
    host_pid=
    [ "$failed" -eq 0 ] || break
    echo "round $round: $(tail -n1 "$work/host.log")"
done

[ "$failed" -eq 0 ] && echo "the host outlived the X server in $rounds rounds of churn"
exit "$failed"

#!/usr/bin/env bash
# Runs a command on a virtual X display of its own. Xvfb picks a free display
# number itself (-displayfd) and holds its lock, so tests running side by side
# never race for the same number as `xvfb-run -a` can. -noreset: by default
# the server resets when its last client leaves, and a client connecting
# during that reset (a host starting while a probe like xdotool just quit) is
# refused with "cannot open display", more often the more loaded the machine.
#   with_display.sh [--screen WxHxD] command [args...]
set -u
screen=1280x800x24
if [ "${1:-}" = "--screen" ]; then
    screen=$2
    shift 2
fi

work=$(mktemp -d)
xvfb_pid=
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3> "$work/display" 2> "$work/xvfb.log" &
xvfb_pid=$!

for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
done

if [ ! -s "$work/display" ]; then
    echo "with_display.sh: Xvfb did not start" >&2
    cat "$work/xvfb.log" >&2
    exit 1
fi

export DISPLAY=:$(head -n1 "$work/display")
"$@"
status=$?
exit "$status"

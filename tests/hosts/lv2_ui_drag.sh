#!/usr/bin/env bash
# Runs on a virtual display: opens the plug-in's own editor in jalv.gtk3, drags the
# threshold knob up and clicks Bypass with real pointer events, and leaves
# jalv's dump of the plug-in <=> host messages in $2.
set -u
uri=$1 log=$2

stdbuf -oL jalv.gtk3 -d "$uri" > "$log" 2>&1 &
jalv_pid=$!

window=
for _ in $(seq 100); do
    window=$(xdotool search --onlyvisible --name "^Quillon KT-40 Compressor\$" 2>/dev/null | head -1)
    [ -n "$window" ] && break
    sleep 0.2
done

if [ -n "$window" ]; then
    sleep 1
    # jalv's window holds its menu bar above the editor, which opens at half
    # the panel's size (800 x 332): threshold knob centre (316, 139), Bypass (656, 311).
    eval "$(xdotool getwindowgeometry --shell "$window")"
    top=$((HEIGHT - 332))
    xdotool mousemove --window "$window" 316 $((top + 139)) && sleep 0.2
    xdotool mousedown 1 && sleep 0.2
    for dy in 5 10 15 20; do
        xdotool mousemove --window "$window" 316 $((top + 139 - dy))
        sleep 0.1
    done
    xdotool mouseup 1
    sleep 1
    xdotool mousemove --window "$window" 656 $((top + 311)) && sleep 0.2
    xdotool mousedown 1 && sleep 0.2
    xdotool mouseup 1
    # Generous: the editor handles events in jalv's idle calls, late on a loaded machine.
    sleep 2
    echo "ui window: $window, editor at y $top" >&2
fi

kill -INT "$jalv_pid" 2>/dev/null
wait "$jalv_pid"

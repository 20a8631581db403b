#!/usr/bin/env bash
# Opening typefaces makes JUCE read every font file on the system, which costs a
# host tens of milliseconds per process on a desktop. Only drawing may do that:
# an LV2 instance without an editor and a plain render open no font file, while
# a render that draws a plot does (which shows the check sees them).
set -u
bundle=$1 uri=$2 render=$3
. "$(dirname "$0")/lv2_host_env.sh"
isolate_lv2_bundle "$bundle"

# fonts_opened NAME COMMAND...: how many font files the command and its threads opened.
fonts_opened() {
    local name=$1; shift
    strace -f -qq -e trace=open,openat -o "$work/$name.trace" "$@" > "$work/$name.log" 2>&1 \
        || { echo "FAIL: $name did not run" >&2; cat "$work/$name.log" >&2; echo -1; return; }
    grep -Eic '\.(ttf|otf|ttc|pfb|pcf|pfa)(\.gz)?"' "$work/$name.trace"
}
expect() {
    local name=$1 want=$2; shift 2
    local count
    count=$(fonts_opened "$name" "$@" | tail -1)
    check "$name opens $want font files (opened $count)" \
        bash -c '{ [ "$1" = none ] && [ "$2" = 0 ]; } || { [ "$1" = some ] && [ "$2" -gt 0 ]; }' - "$want" "$count"
}

# Run on a virtual display: with one to connect to or without, an instance opens no font.
expect lv2bench-on-display none lv2bench -n 4800 -b 512 "$uri"
expect lv2bench-without-display none env DISPLAY= lv2bench -n 4800 -b 512 "$uri"
expect render none "$render" --demo "$work/demo.wav"
expect render-with-plot some "$render" --demo --plot "$work/demo.png" "$work/demo2.wav"
report

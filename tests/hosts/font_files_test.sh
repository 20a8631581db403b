#!/usr/bin/env bash
# Opening typefaces makes JUCE read every font file on the system, which costs a
# host tens of milliseconds per process on a desktop. Only drawing may do that:
# an LV2 instance without an editor and a plain render open no font file, while
# a render that draws a plot does (which shows the check sees them).
set -u
bundle=$1 uri=$2 render=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home
mkdir -p "$HOME"
export LV2_PATH=$work/lv2
mkdir -p "$LV2_PATH"
ln -s "$(cd "$bundle" && pwd)" "$LV2_PATH/$(basename "$bundle")"

passed=0 failed=0
# fonts_opened NAME COMMAND...: how many font files the command and its threads opened.
fonts_opened() {
    local name=$1; shift
    strace -f -qq -e trace=open,openat -o "$work/$name.trace" "$@" > "$work/$name.log" 2>&1 \
        || { echo "FAIL: $name did not run"; cat "$work/$name.log"; echo -1; return; }
    grep -Eic '\.(ttf|otf|ttc|pfb|pcf|pfa)(\.gz)?"' "$work/$name.trace"
}
expect() {
    local name=$1 want=$2; shift 2
    local count
    count=$(fonts_opened "$name" "$@" | tail -1)
    if { [ "$want" = none ] && [ "$count" = 0 ]; } || { [ "$want" = some ] && [ "$count" -gt 0 ]; }; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1)); echo "FAIL: $name opened $count font files, expected $want"
    fi
}

# Run on a virtual display: with one to connect to or without, an instance opens no font.
expect lv2bench-on-display none lv2bench -n 4800 -b 512 "$uri"
expect lv2bench-without-display none env DISPLAY= lv2bench -n 4800 -b 512 "$uri"
expect render none "$render" --demo "$work/demo.wav"
expect render-with-plot some "$render" --demo --plot "$work/demo.png" "$work/demo2.wav"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]

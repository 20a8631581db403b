#!/usr/bin/env bash
# The Standalone's settings file and its quit signals. The file lives in the
# product folder; one where earlier versions kept it (~/.config) is taken over
# once and left in place. A settings file it cannot read (nested too deep, an
# instruction that hangs JUCE's reader, not XML, another document, a value JUCE
# would parse into a hang) is set aside with its bytes kept, at either place;
# the app starts with defaults and writes a fresh file on quit. A good file is
# kept and used.
# SIGTERM, SIGINT and SIGHUP save the settings, a change made in the window
# included, and end the app with status 0, as closing its window does.
# Needs a display of its own. On a loaded machine start-up can take many
# seconds, so the test waits for what happens.
set -u
app=$1 client=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d) || exit 1
app_pid= locked=
cleanup() {
    [ -n "$app_pid" ] && kill -9 "$app_pid" 2>/dev/null
    [ -n "$locked" ] && chattr -i "$locked"
    rm -rf "$work"
}
trap cleanup EXIT

passed=0 failed=0
check() { # description, then a command that must succeed
    local what=$1; shift
    if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAIL: $what"; return 1; fi
}

# A home of its own: the settings file lives in here. No JACK server is
# started; the app runs on ALSA or without a device.
export HOME=$work/home
unset XDG_CONFIG_HOME
export JACK_DEFAULT_SERVER=kt40-settings-$$
config="$HOME/.config/Quillon Audio/KT40Compressor"
settings=$config/Standalone.settings
earlier=$HOME/.config/$client.settings
mkdir -p "$config"

state() { python3 "$here/standalone_settings.py" "$@"; }

wait_for() { # up to two minutes
    local deadline=$((SECONDS + 120))
    while [ "$SECONDS" -lt "$deadline" ]; do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

window_id() { xdotool search --name "^$client\$" 2>/dev/null | head -n1; }
window_shown() { [ -n "$(window_id)" ]; }
app_gone() { ! kill -0 "$app_pid" 2>/dev/null; }

# Whatever this test inherited, the app starts with the default actions of
# the signals it is sent (a job started with & ignores SIGINT); or as given.
# No file it writes grows past file_limit kilobytes: a write beyond fails.
file_limit=unlimited
start_app() { # log name, then signal dispositions for env
    log=$work/$1.log
    (ulimit -f "$file_limit" && exec env --default-signal=INT,HUP --ignore-signal=XFSZ "${@:2}" "$app") > "$log" 2>&1 &
    app_pid=$!
    wait_for eval 'window_shown || app_gone'
}

# Sends a signal and waits for the app to end; its exit status, or 124 when it did not.
quit_with() {
    kill "-$1" "$app_pid" 2>/dev/null
    local status=124
    if wait_for app_gone; then
        wait "$app_pid"
        status=$?
    else
        kill -9 "$app_pid" 2>/dev/null
    fi
    app_pid=
    return "$status"
}

# Turns the threshold knob (centre of the half-size panel's threshold knob,
# wherever the title bar and the input-muted note put the panel). On a loaded
# machine a freshly shown window drops wheel steps for a while (seen: all of
# them within two seconds), so the steps start after a pause and are spread
# over three seconds: any one of them turns it.
turn_threshold() {
    local id
    id=$(window_id)
    sleep 3
    xdotool mousemove --sync --window "$id" 315 165 && xdotool click --repeat 10 --delay 300 4
}

# Where the n-th file set aside goes: "<name>.unreadable", then "-2" and on.
aside_name() {
    if [ "$1" -eq 1 ]; then echo "$settings.unreadable"; else echo "$settings.unreadable-$1"; fi
}

# 1. Files it cannot read: the bytes move aside, nothing of them is lost.
python3 -c 'import sys; n = 100000; sys.stdout.write("<PROPERTIES>" + "<a>" * n + "</a>" * n + "</PROPERTIES>")' > "$work/deep"
printf '<PROPERTIES><?x y?>text</PROPERTIES>' > "$work/instruction"
printf 'windowX=10\n\377\376 not a settings document\n' > "$work/not-xml"
printf '<?xml version="1.0"?>\n<PluginState thresh="0.5"/>\n' > "$work/other-document"
# JUCE parses a value holding XML when it loads the audio setup, and every value when it saves.
printf '<PROPERTIES><VALUE name="audioSetup" val="&lt;DEVICESETUP&gt;&lt;?x y?&gt;text&lt;/DEVICESETUP&gt;"/></PROPERTIES>' > "$work/instruction-in-a-value"

n=0
for case in deep instruction not-xml other-document instruction-in-a-value; do
    n=$((n + 1))
    cp "$work/$case" "$settings"
    start_app "$case"
    check "$case: the window opens" window_shown
    check "$case: the app keeps running" kill -0 "$app_pid"
    check "$case: the app quits with status 0" quit_with TERM
    check "$case: the file is set aside, its bytes kept" cmp -s "$work/$case" "$(aside_name "$n")"
    check "$case: a fresh settings file is written" eval 'state thresh "$settings" > /dev/null'
done

# 2. A bad file that cannot be moved (its folder made immutable, where the
# file system and our rights allow): the app runs on defaults and leaves it be.
rm -f "$config"/*.unreadable*
cp "$work/instruction" "$settings"
if chattr +i "$config" 2> /dev/null; then
    locked=$config
    start_app locked
    check "unmovable: the window opens" window_shown
    check "unmovable: the app quits with status 0" quit_with TERM
    chattr -i "$config" && locked=
    check "unmovable: the file is left as it was" cmp -s "$work/instruction" "$settings"
else
    echo "SKIP: unmovable file (chattr +i is refused here)"
fi

# 3. A good file is kept and used: its state is loaded and saved back, its other values stay.
state write "$settings" 0.5
start_app good
check "good file: the window opens" window_shown
check "good file: the app quits with status 0" quit_with TERM
check "good file: nothing is set aside" bash -c '! ls "$1"/*.unreadable* > /dev/null 2>&1' - "$config"
check "good file: its state was used" [ "$(state thresh "$settings")" = 0.5 ]
check "good file: its other values stay" grep -q 'name="kept"' "$settings"

# 4. Each quit signal saves the state changed in the window and ends the app cleanly.
for signal in TERM INT HUP; do
    state write "$settings" 0.5
    start_app "$signal"
    check "SIG$signal: the window opens" window_shown || continue
    check "SIG$signal: the threshold knob turns" turn_threshold
    # Events queued for the app are handled in order, but xdotool cannot wait
    # until the app has taken them: a moment for that before the signal.
    sleep 1
    check "SIG$signal: the app quits with status 0" quit_with "$signal"
    saved=$(state thresh "$settings" 2>&1)
    check "SIG$signal: the settings hold the turned threshold (got $saved)" [ "$saved" != 0.5 ]
done

# Started by nohup (the hang-up ignored), it outlives its terminal.
start_app nohup --ignore-signal=HUP
check "nohup: the window opens" window_shown
kill -HUP "$app_pid" 2>/dev/null
check "nohup: a hang-up leaves it running" bash -c 'sleep 2; kill -0 "$1"' - "$app_pid"
check "nohup: the app quits with status 0 on SIGTERM" quit_with TERM

# 5. Where the settings live. Earlier versions kept them in ~/.config: such a
# file is read once, after the same checks, its bytes becoming the file in the
# product folder, and stays where it was; an unreadable one is set aside and
# nothing of it taken over; where both exist, the product folder's wins; where
# the product folder cannot be made, the earlier file stays in use. The file
# the app used holds the window's place after quitting.
# ALSA devices that write to files stand in for sound cards: "default", which
# the app opens when no device is stored, and the one the earlier file names.
# They write as fast as the app renders, hence the file limit.
cat > "$HOME/.asoundrc" <<EOF
pcm.!default { type file; slave.pcm "null"; file "$work/default.raw"; format "raw" }
pcm.kt40chosen {
    type file; slave.pcm "null"; file "$work/chosen.raw"; format "raw"
    hint { show on; description "KT40 chosen" }
}
EOF
state write "$work/earlier-0.5" 0.5 "KT40 chosen"
state write "$work/earlier-0.25" 0.25 "KT40 chosen"
state write "$work/current-0.5" 0.5
# Readable as XML, but with a value JUCE would parse into a hang.
printf '<PROPERTIES><VALUE name="kept" val="yes"/><VALUE name="audioSetup" val="&lt;DEVICESETUP&gt;&lt;?x y?&gt;text&lt;/DEVICESETUP&gt;"/></PROPERTIES>' > "$work/earlier-bad"
used() { grep -q 'name="windowX"' "$1"; }

file_limit=64
# case, earlier file, what the product folder holds ("-": none; "blocked": a
# plain file stands where the maker folder would be made)
while read -r name from_earlier from_current; do
    rm -rf "$HOME/.config" "$work"/*.raw
    mkdir -p "$HOME/.config"
    [ "$from_earlier" = - ] || cp "$work/$from_earlier" "$earlier"
    case $from_current in
    -) saved_in=$settings ;;
    blocked) touch "$HOME/.config/Quillon Audio"; saved_in=$earlier ;;
    *) mkdir -p "$config" && cp "$work/$from_current" "$settings"; saved_in=$settings ;;
    esac
    start_app "place-$name"
    check "$name: the window opens" window_shown || continue
    if [ "$name" = earlier-only ]; then
        check "$name: the device the earlier file names is opened" wait_for test -s "$work/chosen.raw"
    fi
    check "$name: the app quits with status 0" quit_with TERM
    check "$name: the settings are saved in ${saved_in#"$HOME"/}" used "$saved_in"
    case $name in
    fresh | unreadable-earlier)
        check "$name: nothing is written where earlier versions kept them" test ! -e "$earlier" ;;&
    unreadable-earlier)
        check "$name: the earlier file is set aside, its bytes kept" cmp -s "$work/$from_earlier" "$earlier.unreadable"
        check "$name: nothing of it is taken over" bash -c '! grep -q "name=\"kept\"" "$1"' - "$settings" ;;
    earlier-only | folder-blocked)
        check "$name: its state is used" [ "$(state thresh "$saved_in")" = 0.5 ]
        check "$name: its other values stay" grep -q 'name="kept"' "$saved_in" ;;&
    earlier-only | both)
        check "$name: the earlier file stays as it was" cmp -s "$work/$from_earlier" "$earlier" ;;&
    both)
        check "$name: the product folder's state wins" [ "$(state thresh "$settings")" = 0.5 ]
        check "$name: the earlier file's device is not opened" test ! -e "$work/chosen.raw" ;;
    esac
done <<'EOF'
fresh - -
earlier-only earlier-0.5 -
both earlier-0.25 current-0.5
unreadable-earlier earlier-bad -
folder-blocked earlier-0.5 blocked
EOF
file_limit=unlimited
rm -f "$HOME/.asoundrc"

if [ "$failed" -ne 0 ]; then
    for f in "$work"/*.log; do echo "--- $(basename "$f") ---"; tail -n 20 "$f"; done
fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]

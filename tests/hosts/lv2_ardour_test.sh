#!/usr/bin/env bash
# The built LV2 bundle in Ardour 7, run headless by ardour7-lua on its dummy
# backend at 48 kHz: a track plays the dry demo mix through the plug-in. A
# bounce with an automated threshold step, and one after values set through
# Ardour's controls were saved and the session reopened, must equal
# kt40-render's output for the same input and settings, sample for sample.
set -u
bundle=$1 uri=$2 render=$3
command -v ardour7-lua > /dev/null || { echo "SKIP: ardour7-lua not installed (Debian package ardour)"; exit 77; }
here=$(cd "$(dirname "$0")" && pwd)
session_tool() { python3 -W ignore "$here/lv2/ardour_session.py" "$@"; }
. "$here/lv2_host_env.sh"
# Ardour's and the plug-in's per-user files stay in here; Ardour sees only this build's bundle.
isolate_lv2_bundle "$bundle"

differs() { [ "$1" != "$2" ] || { echo "  got '$1' for both"; return 1; }; }

seconds=6 frames=288000
session=$work/session

# Shared by every Ardour run: the engine, the plug-in's controls by name, a
# bounce of the track's first $frames samples, and "kt40 done" as the last
# line, as ardour7-lua reports a script error only in its output.
# The bounce is the track's signal before its outputs (the plug-in, then the
# fader at 0 dB), one new float file per channel. Not the session export:
# with any latent processor on a track (Ardour's own compressor given a
# latency too), Ardour 7.3 now and then corrupts its heap when an export ends.
cat > "$work/common.lua" <<LUA
AudioEngine:set_backend ("None (Dummy)", "", "")
AudioEngine:start (false)
function controls (s)
	local a = s:route_by_name ("KT40"):to_track ():nth_plugin (0):to_automatable ()
	local byName = {}
	for param in a:all_automatable_params ():iter () do
		local c = a:automation_control (param, false)
		if not c:isnil () then byName[c:name ()] = c end
	end
	return byName
end
function bounce (s, name)
	local t = s:route_by_name ("KT40"):to_track ()
	local r = t:bounce_range (0, $frames, ARDOUR.InterThreadInfo (), t:main_outs (), false, name)
	assert (not r:isnil (), "the bounce failed")
	print ("kt40 bounce " .. r:source (0):to_filesource ():path () .. " " .. r:source (1):to_filesource ():path ())
end
function save (s) s:save_state ("", false, false, false, false, false) end
LUA
ardour() { # name of the step, then its Lua; output in <name>.log, a bounce in <name>.wav
    cat "$work/common.lua" - <<< "$2"$'\nclose_session ()\nprint ("kt40 done")' > "$work/$1.lua"
    ardour7-lua "$work/$1.lua" > "$work/$1.log" 2>&1
    grep -q "^kt40 done" "$work/$1.log" || { echo "  ardour7-lua did not finish $1:"; grep -i "error" "$work/$1.log"; return 1; }
    local channels
    channels=$(sed -n 's/^kt40 bounce //p' "$work/$1.log")
    [ -z "$channels" ] || session_tool join $channels "$work/$1.wav"
}

# A stereo track with the plug-in before the fader; its automation in samples, not beats.
check "Ardour creates a session with the plug-in on a track" ardour create "
local s = create_session ('$session', 'kt40', 48000)
local t = s:new_audio_track (2, 2, nil, 1, 'KT40', ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front ()
local p = ARDOUR.LuaAPI.new_plugin_with_time_domain (s, '$uri', ARDOUR.PluginType.LV2, Temporal.TimeDomain.AudioTime, '')
assert (not p:isnil (), 'Ardour did not load the plug-in')
t:add_processor_by_index (p, 0, nil, true)
save (s)"

"$render" --demo --bypass "$work/dry.wav" > "$work/dry.txt"
session_tool import "$session/kt40.ardour" "$work/dry.wav" $seconds "$work/input.wav"

# Threshold 0 dB, then -12 dB from 2.51 s (frame 120480) on: inside a drum hit
# of the mix, so that a step a block early or late changes the output. The
# lane interpolates between its points; a point one sample before the step
# makes it a step.
step=120480
check "Ardour bounces the track with the threshold automated" ardour automate "
local s = load_session ('$session', 'kt40')
print ('kt40 latency ' .. s:route_by_name ('KT40'):to_track ():nth_plugin (0):to_plugininsert ():signal_latency ())
local c = controls (s)
local lane = c['Threshold']:alist ()
lane:add (Temporal.timepos_t (0), 0, false, false)
lane:add (Temporal.timepos_t ($step - 1), 0, false, false)
lane:add (Temporal.timepos_t ($step), -12, false, false)
c['Threshold']:set_automation_state (ARDOUR.AutoState.Play)
bounce (s, 'automate')

-- Values set by hand: the lane stays, but no longer plays.
c['Threshold']:set_automation_state (ARDOUR.AutoState.Off)
c['Threshold']:set_value (-14.4, PBD.GroupControlDisposition.NoGroup)
c['Input Gain']:set_value (3, PBD.GroupControlDisposition.NoGroup)
c['Mode']:set_value (1, PBD.GroupControlDisposition.NoGroup)
save (s)"

# A fresh process reopens the session: Ardour's controls show the saved values, the plug-in plays them.
check "Ardour reopens the session and bounces it again" ardour reopen "
local s = load_session ('$session', 'kt40')
local c = controls (s)
for _, name in ipairs ({ 'Input Gain', 'Mode', 'Total Harmonic Distortion', 'Make up Gain', 'Threshold', 'Bypass' }) do
	print (string.format ('kt40 value %s %.2f', name, c[name]:get_value ()))
end
bounce (s, 'reopen')"

rendered() { # settings; prints the rendered file's name
    local out=$work/rendered-$(echo "$*" | tr -c 'a-z0-9.\n-' _).wav
    "$render" "$@" "$work/input.wav" "$out" > /dev/null && echo "$out"
}

# Ardour compensates the look-ahead: it must report the latency the renderer does.
latency=$(sed -n 's/^kt40 latency //p' "$work/automate.log")
check "Ardour sees the latency the renderer reports" grep -q "^latency *$latency samples" "$work/dry.txt"
seconds_at() { awk -v f="$1" 'BEGIN { printf "%.7f", f / 48000 }'; }
check "the automated bounce equals the renderer's step on the lane's frame, sample for sample" \
    equals "$(tool maxdiff "$work/automate.wav" "$(rendered --threshold 0 --at "$(seconds_at $step)" --threshold -12)")" 0
# The step must show: the bounce is neither without it, nor at -12 dB throughout, nor with it a block early or late.
for settings in "--threshold 0" "--threshold -12" "--threshold 0 --at $(seconds_at $((step - 512))) --threshold -12" \
    "--threshold 0 --at $(seconds_at $((step + 512))) --threshold -12"; do
    check "the automated bounce differs from $settings" \
        differs "$(tool maxdiff "$work/automate.wav" "$(rendered $settings)")" 0
done

check "reopened, Ardour's controls show the saved values" equals "$(sed -n 's/^kt40 value //p' "$work/reopen.log" | paste -sd '|')" \
    "Input Gain 3.00|Mode 1.00|Total Harmonic Distortion 0.00|Make up Gain 0.00|Threshold -14.40|Bypass 0.00"
check "reopened, the bounce equals the renderer with the saved values" \
    equals "$(tool maxdiff "$work/reopen.wav" "$(rendered --threshold -14.4 --input-gain 3 --mode limit)")" 0

[ "$failed" -ne 0 ] && for log in "$work"/*.log; do echo "--- $(basename "$log") ---"; grep -v "^MIDI\|^MTC" "$log" | tail -20; done

report

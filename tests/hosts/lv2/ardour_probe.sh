#!/usr/bin/env bash
# By hand, not in CI (Ardour is a large install): loads the built LV2 bundle
# in a headless Ardour session and prints each parameter as Ardour sees it.
# Usage: ardour_probe.sh <LV2 bundle folder>
set -eu
bundle=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/lv2" "$work/home"
ln -s "$bundle" "$work/lv2/"

cat > "$work/probe.lua" <<LUA
AudioEngine:set_backend ("None (Dummy)", "", "")
AudioEngine:start (false)
local s = create_session ("$work/session", "probe", 48000)
local t = s:new_audio_track (2, 2, nil, 1, "KT40", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front ()
local p = ARDOUR.LuaAPI.new_plugin (s, "https://quillonaudio.com/plugins/kt40-compressor", ARDOUR.PluginType.LV2, "")
assert (not p:isnil (), "Ardour did not load the plug-in")
t:add_processor_by_index (p, 0, nil, true)
ARDOUR.LuaAPI.usleep (1000000)
local a = p:to_automatable ()
for param in a:all_automatable_params ():iter () do
	local c = a:automation_control (param, false)
	if not c:isnil () then
		local d = c:desc ()
		print (string.format ("%-60s lower %7.2f upper %7.2f normal %7.2f toggled %-5s value %7.2f",
			c:name (), d.lower, d.upper, d.normal, tostring (d.toggled), c:get_value ()))
	end
end
close_session ()
LUA

HOME=$work/home LV2_PATH=$work/lv2 ardour7-lua "$work/probe.lua" 2>&1 | grep -E "^property-|Error"

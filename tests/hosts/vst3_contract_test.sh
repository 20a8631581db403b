#!/usr/bin/env bash
# What a VST3 host sees of the built bundle, through JUCE's own VST3 hosting:
# identity, parameters, latency, layouts, state, and the demo rendered through
# the bundle against the renderer's output.
set -u
host=$1 bundle=$(cd "$2" && pwd) render=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A fresh home: no "Init" preset of the user's changes the defaults.
export HOME=$work/home
unset XDG_CONFIG_HOME
mkdir -p "$HOME"

# The same settings the host program gives the bundle.
"$render" --demo --input-gain 6 --threshold -18 --thd 20 --makeup 3 --block 512 "$work/rendered.wav" > /dev/null \
    || { echo "FAIL: the renderer"; exit 1; }

bash "$(dirname "$0")/../with_display.sh" "$host" --contract "$bundle" "$work/rendered.wav"

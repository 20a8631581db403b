#!/usr/bin/env bash
# The built VST3 bundle in JUCE's own VST3 hosting: the host program opens the
# editor on a virtual X display and drives it with real pointer events.
set -u
host=$1 bundle=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A fresh home: no remembered window size may move the controls, and the
# instance's per-user files stay in here.
export HOME=$work/home
unset XDG_CONFIG_HOME
mkdir -p "$HOME"

bash "$(dirname "$0")/../with_display.sh" "$host" "$bundle"

#!/usr/bin/env bash
# Sets up, builds the plug-ins and renders the built-in demo through the compressor.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
mkdir -p "$root/out"
"$root/build/tools/kt40-render" --threshold -12 --makeup 4 --plot "$root/out/demo.png" --demo "$root/out/demo.wav"
echo "Rendered $root/out/demo.wav and its picture $root/out/demo.png"
echo "Plug-ins: $root/build/plugin/KT40Compressor_artefacts/Release/{VST3,LV2,Standalone}"

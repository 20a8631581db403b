#!/usr/bin/env bash
# Configures and builds everything into build/ (Release). A warning in our own
# code fails the build; JUCE's sources build quietly.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKT40_WERROR=ON "$@"
cmake --build "$root/build"

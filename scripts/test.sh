#!/usr/bin/env bash
# Sets up, builds and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
ctest --test-dir "$root/build" --output-on-failure -j 2
# Only where .ci/run asks for it, on CI's throw-away machine: install the package.
if [ "${KT40_INSTALL_PACKAGE:-0}" = 1 ]; then
    "$root/scripts/install_package.sh"
fi

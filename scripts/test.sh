#!/usr/bin/env bash
# Sets up, builds and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
# JACK2 keeps one of its 8 server slots for every server that died without
# shutting down. With no server running, every slot is such a leftover: clear
# them, so the host tests can start their own servers.
if ! pgrep -x jackd > /dev/null && ! pgrep -x jackdbus > /dev/null; then
    rm -f /dev/shm/jack-shm-registry /dev/shm/jack_sem.* 2> /dev/null || true
fi
ctest --test-dir "$root/build" --output-on-failure -j 2
# Only where .ci/run asks for it, on CI's throw-away machine: install the package.
if [ "${KT40_INSTALL_PACKAGE:-0}" = 1 ]; then
    "$root/scripts/install_package.sh"
fi

#!/usr/bin/env bash
# Builds the concurrency stress test with ThreadSanitizer into build-tsan/ and
# runs it: host threads automate parameters and save and restore the state
# while the audio thread runs blocks. Any data race fails the run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$root" -B "$root/build-tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DKT40_SANITIZE=thread -DKT40_BUILD_BENCHMARKS=OFF > /dev/null
cmake --build "$root/build-tsan" --target kt40-stress-tests
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}" \
    ctest --test-dir "$root/build-tsan" -R '^Concurrency\.' --output-on-failure

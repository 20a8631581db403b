#!/usr/bin/env bash
# Fuzzes with libFuzzer under AddressSanitizer and UndefinedBehaviorSanitizer
# for the given number of seconds (default 600): "state" (the default) feeds
# host state blobs and preset documents, "audio" feeds audio files to the
# renderer's input reader. Builds with clang into build-fuzz/; the corpus grows
# in build-fuzz/corpus (corpus-audio), findings land in build-fuzz/findings.
#   bash scripts/fuzz.sh [seconds] [state|audio]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-600}
which=${2:-state}
out=$root/build-fuzz

case $which in
    state) target=kt40-fuzz-state; seeds=$root/fuzz/seeds; corpus=$out/corpus; prefix=; max_len=65536 ;;
    audio) target=kt40-fuzz-audio; seeds=$root/fuzz/seeds-audio; corpus=$out/corpus-audio; prefix=audio-; max_len=16384 ;;
    *) echo "usage: bash scripts/fuzz.sh [seconds] [state|audio]" >&2; exit 2 ;;
esac

# The LV2 and VST3 helpers are not built here, but JUCE's static objects may
# outlive leak checks at exit; leaks are not what this run looks for.
# An input frees far less than 16 MB, so a smaller quarantine still catches a
# use after free within one input, and the freed memory is reused while it is
# warm instead of faulting in fresh pages (a fifth of the time at the default).
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1:quarantine_size_mb=16:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:${UBSAN_OPTIONS:-}"

cmake -S "$root" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DKT40_SANITIZE="address,undefined,fuzzer-no-link" \
      -DCMAKE_CXX_FLAGS="-fno-sanitize-recover=undefined" \
      -DKT40_BUILD_FUZZERS=ON -DKT40_BUILD_TESTS=OFF -DKT40_BUILD_BENCHMARKS=OFF > /dev/null
cmake --build "$out" --target "$target"

mkdir -p "$corpus" "$out/findings"
# Per-user files of the fuzzed processor go to a temporary folder of its own.
export HOME=$out/home
mkdir -p "$HOME"
"$out/fuzz/$target" -max_total_time="$seconds" -max_len="$max_len" -rss_limit_mb=2048 \
    -detect_leaks=0 -timeout=10 -print_final_stats=1 -artifact_prefix="$out/findings/$prefix" \
    "$corpus" "$seeds"

#!/usr/bin/env bash
# The renderer writes the same bytes, and reports the same levels, whichever
# way its arithmetic runs: arm64 under qemu (scalar tanh, no clones, fused
# multiply-adds wherever a source lacks -ffp-contract=off), amd64 with the
# AVX2 clones and tanh, and amd64 under qemu on a processor without AVX (the
# default clones, SSE2 tanh).
#   rounding_check.sh <amd64 build folder> <arm64 build folder>
set -u
if [ $# -ne 2 ]; then
    echo "usage: $0 <amd64 build folder> <arm64 build folder>" >&2
    exit 2
fi
amd64=$(cd "$1" && pwd) arm64=$(cd "$2" && pwd) || exit 2

say() { echo "arm64 rounding: $*" >&2; }

for f in "$amd64/tools/kt40-render" "$arm64/tools/kt40-render"; do
    [ -x "$f" ] || { say "missing $f"; exit 2; }
done
for tool in qemu-aarch64-static qemu-x86_64-static; do
    command -v "$tool" > /dev/null || { say "needs $tool (qemu-user-static)"; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The integer settings map to dyadic parameter values, where a fused range
# conversion rounds as an unfused one does; the last two do not, and any
# last-bit change before the 20 Hz high-pass shows at about -64 dBFS.
cat > "$work/cases" << 'EOF'

--threshold -12
--threshold -12 --mode limit
--threshold -12 --thd 50
--threshold -18 --thd 100 --mode limit
--threshold -12 --input-gain 12
--threshold -6 --input-gain 12 --thd 100
--threshold -12 --input-gain 12 --thd 50 --mode limit --block 64
--threshold -12 --thd 100 --block 1
--threshold -24 --input-gain 12 --mode limit --block 1000
--preset Limiter --makeup 6
--threshold -12 --at 7.5 --threshold -3 --thd 100
--threshold -7.3 --input-gain 3.3 --makeup 1.7 --thd 33
--input-gain 5.55 --threshold -9.9 --mode limit
EOF
count=$(wc -l < "$work/cases")

# Westmere has SSE4.2 but no AVX. On a machine without AVX2 the AVX2 side runs
# under qemu too, as a Haswell.
if grep -qw avx2 /proc/cpuinfo; then
    avx2_runner=""
    avx2_name="amd64 (this machine, AVX2)"
else
    avx2_runner="qemu-x86_64-static -cpu Haswell"
    avx2_name="amd64 under qemu as Haswell (AVX2)"
fi

export work amd64 arm64 avx2_runner
# shellcheck disable=SC2317 # run by xargs
render_one() {
    local side=$1 i=$2 runner program line args
    case $side in
        avx2)  runner=$avx2_runner; program=$amd64/tools/kt40-render ;;
        plain) runner="qemu-x86_64-static -cpu Westmere"; program=$amd64/tools/kt40-render ;;
        arm64) runner=qemu-aarch64-static; program=$arm64/tools/kt40-render ;;
    esac
    line=$(sed -n "$((i + 1))p" "$work/cases")
    read -ra args <<< "$line"
    mkdir -p "$work/$side"
    # $runner is a command and its options, or nothing.
    # shellcheck disable=SC2086
    $runner "$program" "${args[@]}" --demo "$work/$side/$i.wav" > "$work/$side/$i.out" 2> "$work/$side/$i.err"
    echo $? > "$work/$side/$i.rc"
    # The report names the output file, which differs from side to side.
    sed -i '/^output /d' "$work/$side/$i.out"
}
export -f render_one

# qemu is the slow part: two renders at a time, the slow sides spread out.
for ((i = 0; i < count; i++)); do
    printf '%s %d\n' arm64 "$i" plain "$i" avx2 "$i"
done | xargs -P 2 -n 2 bash -c 'render_one "$@"' _

echo "arm64 rounding: arm64 under qemu and amd64 without AVX (Westmere under qemu) against $avx2_name"
failed=0
for ((i = 0; i < count; i++)); do
    line=$(sed -n "$((i + 1))p" "$work/cases")
    problems=()
    for side in avx2 plain arm64; do
        if [ "$(cat "$work/$side/$i.rc")" != 0 ]; then
            problems+=("$side render failed: $(tail -n 1 "$work/$side/$i.err")")
        fi
    done
    if [ ${#problems[@]} -eq 0 ]; then
        for side in plain arm64; do
            if ! where=$(cmp "$work/avx2/$i.wav" "$work/$side/$i.wav" 2>&1); then
                problems+=("$side output differs (${where#* differ: })")
            elif ! cmp -s "$work/avx2/$i.out" "$work/$side/$i.out"; then
                problems+=("$side report differs")
            fi
        done
    fi
    if [ ${#problems[@]} -eq 0 ]; then
        printf '  same     %s\n' "${line:-(defaults)}"
    else
        failed=1
        joined=$(printf '%s; ' "${problems[@]}")
        printf '  DIFFERS  %s: %s\n' "${line:-(defaults)}" "${joined%; }"
    fi
done
exit "$failed"

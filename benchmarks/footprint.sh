#!/usr/bin/env bash
# The plug-in's footprint, for comparing with other plug-ins: the Debian
# package's size, its installed size and the largest files in it; and, with the LV2 bundle in one
# lilv host process and no editor, the first instantiation's time, the
# resident memory of one instance 3 s after, and what each further instance
# adds. Run it on an idle machine after a build:
#   bash benchmarks/footprint.sh [build] [runs]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build}")
runs=${2:-5}
uri=$(sed -n 's/^set(KT40_LV2_URI *"\(.*\)")$/\1/p' "$root/plugin/Identity.cmake")
bundle_dir="$build/plugin/KT40Compressor_artefacts/Release/LV2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"

# The package, built as the README says.
cpack --config "$build/CPackConfig.cmake" -B "$work" > "$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/*.deb)
dpkg-deb -R "$deb" "$work/root"
mb() { awk -v b="$1" 'BEGIN { printf "%.1f MB", b / 1e6 }'; }
echo "package:   $(mb "$(stat -c %s "$deb")") ($(basename "$deb"))"
echo "installed: $(mb "$(find "$work/root" -path "$work/root/DEBIAN" -prune -o -type f -printf '%s\n' | awk '{ s += $1 } END { print s }')")" \
     "(Installed-Size $(dpkg-deb -f "$deb" Installed-Size) KiB)"
echo "largest files:"
find "$work/root/usr" -type f -size +100k -printf '%s %P\n' | sort -rn | while read -r size file; do
    echo "  $(mb "$size")  $file"
done

# The instances, in the host the comparison used (lilv, urid:map only, 48 kHz).
lv2inst="$work/lv2inst"
gcc -O2 -o "$lv2inst" "$root/benchmarks/lv2inst.c" $(pkg-config --cflags --libs lilv-0)
echo "LV2, one instance (first instantiation time; resident memory 3 s after):"
for _ in $(seq "$runs"); do
    LV2_PATH="$bundle_dir" DISPLAY= HOME="$work" "$lv2inst" "$uri" 1 | sed 's/^[^ ]* */  /'
done
echo "LV2, 16 instances (memory each further instance adds):"
for _ in $(seq "$runs"); do
    LV2_PATH="$bundle_dir" DISPLAY= HOME="$work" "$lv2inst" "$uri" 16 | sed 's/^[^ ]* */  /'
done

# Against a peer in the same run: the first instance of a process, ours and LSP's
# stereo compressor taking turns (apt-get install lsp-plugins-lv2; with
# fonts-noto-core the machine has as many fonts as a desktop). Ours should take
# at most twice as long.
peer=http://lsp-plug.in/plugins/lv2/compressor_stereo
if LV2_PATH=/usr/lib/lv2 lv2ls | grep -Fxq "$peer"; then
    echo "LV2, first instance against LSP Compressor ($(fc-list 2>/dev/null | wc -l) fonts):"
    first_ms() { LV2_PATH=$1 DISPLAY= HOME="$work" "$lv2inst" "$2" 1 | awk '{ print $3 }'; }
    ours=() theirs=()
    for _ in $(seq "$runs"); do
        ours+=("$(first_ms "$bundle_dir" "$uri")")
        theirs+=("$(first_ms /usr/lib/lv2 "$peer")")
    done
    median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
    m_ours=$(median "${ours[@]}") m_theirs=$(median "${theirs[@]}")
    awk -v a="$m_ours" -v b="$m_theirs" \
        'BEGIN { printf "  median first instance: ours %.1f ms, LSP %.1f ms, ratio %.2f (target at most 2)\n", a, b, a / b }'
else
    echo "LV2, against LSP Compressor: not installed (apt-get install lsp-plugins-lv2)"
fi

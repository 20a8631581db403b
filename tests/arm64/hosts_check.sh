#!/usr/bin/env bash
# Real hosts running the arm64 plug-ins under qemu, with the amd64 build's
# tests: our lilv host on the LV2, Debian's arm64 lv2file rendering through
# the LV2 against both renderers, and JUCE's VST3 hosting (the Linux host,
# cross-built) with its contract checks on the VST3.
#   hosts_check.sh <arm64 build folder> <amd64 build folder>
# Debian's lv2file:arm64 is fetched once into KT40_ARM64_CACHE
# (/var/cache/kt40-arm64); installing its arm64 libraries needs root or sudo.
set -u
if [ $# -ne 2 ]; then
    echo "usage: $0 <arm64 build folder> <amd64 build folder>" >&2
    exit 2
fi
arm64=$(cd "$1" && pwd) amd64=$(cd "$2" && pwd) || exit 2
tests=$(cd "$(dirname "$0")/.." && pwd)
cache=${KT40_ARM64_CACHE:-/var/cache/kt40-arm64}
uri=$(sed -n 's/^set(KT40_LV2_URI *"\(.*\)")/\1/p' "$tests/../plugin/Identity.cmake")
artefacts=$arm64/plugin/KT40Compressor_artefacts/Release
lv2_bundle=$artefacts/LV2/QuillonKT40Compressor.lv2
vst3_bundle=$artefacts/VST3/QuillonKT40Compressor.vst3

say() { echo "arm64 hosts: $*" >&2; }

for f in "$arm64/tools/kt40-render" "$amd64/tools/kt40-render" "$arm64/kt40-lv2-host" \
         "$arm64/kt40-vst3-host_artefacts/Release/kt40-vst3-host" "$lv2_bundle/manifest.ttl" \
         "$vst3_bundle/Contents/aarch64-linux/QuillonKT40Compressor.so"; do
    [ -e "$f" ] || { say "missing $f (build $arm64 as scripts/arm64.sh does, tests off)"; exit 2; }
done

as_root=()
if [ "$(id -u)" -ne 0 ]; then
    as_root=(sudo)
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# lv2file:amd64 may be installed and cannot sit beside the arm64 one; nor can
# libraries that are not Multi-Arch: same (libargtable2-0). Those are Debian's
# arm64 packages unpacked in here; the rest are installed as arm64 packages.
candidate() { apt-cache policy "$1:arm64" 2> /dev/null | sed -n 's/^ *Candidate: //p' | grep -vx '(none)'; }

# Debian's arm64 package of the candidate version, downloaded once into the cache.
cached_deb() {
    local version deb fetch
    version=$(candidate "$1") || { say "apt has no $1:arm64"; return 1; }
    for deb in "$cache/$1"_*_arm64.deb; do
        [ -f "$deb" ] && [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] && { echo "$deb"; return 0; }
    done
    if ! mkdir -p "$cache" 2> /dev/null || [ ! -w "$cache" ]; then
        "${as_root[@]}" install -d -o "$(id -u)" "$cache"
    fi
    fetch=$(mktemp -d "$cache/.fetch.XXXXXX")
    chmod 755 "$fetch"   # apt downloads as _apt when run as root
    (cd "$fetch" && apt-get download -q "$1:arm64=$version" > download.log 2>&1) \
        || { cat "$fetch/download.log" >&2; rm -rf "$fetch"; return 1; }
    deb=$cache/$(cd "$fetch" && ls "$1"_*_arm64.deb)
    mv "$fetch/$(basename "$deb")" "$deb"
    rm -rf "$fetch"
    echo "$deb"
}

fetch_lv2file() {
    [ -n "$(candidate lv2file)" ] || "${as_root[@]}" apt-get update -qq
    local queue=(lv2file) seen=" " install=() package deb dep
    while [ "${#queue[@]}" -gt 0 ]; do
        package=${queue[0]} queue=("${queue[@]:1}")
        deb=$(cached_deb "$package") || return 1
        dpkg-deb -x "$deb" "$work/lv2file"
        for dep in $(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/(.*)//; s/|.*//; s/ //g'); do
            [[ $seen == *" $dep "* ]] && continue
            seen+="$dep "
            dpkg-query -W -f='${db:Status-Status}' "$dep:arm64" 2> /dev/null | grep -qx installed && continue
            if apt-cache show "$dep:arm64" 2> /dev/null | grep -qx 'Multi-Arch: same'; then
                install+=("$dep:arm64")
            else
                queue+=("$dep")
            fi
        done
    done
    if [ "${#install[@]}" -gt 0 ]; then
        say "installing ${install[*]}"
        # Never at the cost of a package already installed.
        "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends --no-remove \
            "${install[@]}" > "$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; return 1; }
    fi
}

# The arm64 programs as commands the test scripts (and the lilv host's
# system()) can run: no binfmt here, so each goes through qemu.
mkdir -p "$work/bin" "$work/renders"
command_file() { # name, then variable=value for the body, which is read from stdin
    local file=$work/bin/$1 v
    shift
    { echo '#!/usr/bin/env bash'; for v in "$@"; do printf '%s=%q\n' "${v%%=*}" "${v#*=}"; done; cat; } > "$file"
    chmod +x "$file"
}
command_file kt40-render program="$arm64/tools/kt40-render" << 'EOF'
exec qemu-aarch64-static "$program" "$@"
EOF
command_file kt40-vst3-host program="$arm64/kt40-vst3-host_artefacts/Release/kt40-vst3-host" << 'EOF'
exec qemu-aarch64-static "$program" "$@"
EOF
command_file lv2file program="$work/lv2file/usr/bin/lv2file" libraries="$work/lv2file/usr/lib/aarch64-linux-gnu" << 'EOF'
# The unpacked libraries for the arm64 loader only, not for this shell.
exec qemu-aarch64-static -E "LD_LIBRARY_PATH=$libraries" "$program" "$@"
EOF
# The reference for lv2file: the arm64 renderer's file, which must hold the
# amd64 renderer's samples too. The output is the last argument.
command_file kt40-render-both amd64="$amd64/tools/kt40-render" arm64="$work/bin/kt40-render" wavtool="$tests/wavtool.py" << 'EOF'
out=${!#}
"$amd64" "$@" > /dev/null || exit 1
mv "$out" "$out.amd64"
"$arm64" "$@" || exit 1
diff=$(python3 -W ignore "$wavtool" delayeddiff "$out.amd64" "$out" 0)
rm -f "$out.amd64"
[ "$diff" = 0 ] || { echo "FAIL: the arm64 and amd64 kt40-render differ for $*" >&2; rm -f "$out"; exit 1; }
EOF
# The lilv host asks for some renders more than once: the same arguments and
# input files make the same file, so each is rendered once under qemu.
command_file kt40-render-once render="$work/bin/kt40-render" memo="$work/renders" << 'EOF'
out=${!#}
key=$(for a in "${@:1:$#-1}"; do if [ -f "$a" ]; then sha256sum < "$a"; else printf '%s\n' "$a"; fi; done | sha256sum | cut -d' ' -f1)
if [ ! -f "$memo/$key.wav" ]; then
    "$render" "$@" > "$memo/$key.txt" || { rm -f "$memo/$key.txt"; exit 1; }
    cp "$out" "$memo/$key.wav"
fi
cp "$memo/$key.wav" "$out" && cat "$memo/$key.txt"
EOF

# Each check in its own folder and HOME; headless as the amd64 tests run
# (the VST3 one starts its own display).
export HOME=$work/home TMPDIR=$work
unset XDG_CONFIG_HOME
mkdir -p "$HOME"
export DISPLAY=:no-display

failed=0
report() { # what, name of its log and status files
    local status seconds summary
    read -r status seconds < "$work/$2.status"
    summary=$(grep -E '^[0-9]+ (passed|failed)' "$work/$2.log" | tail -1)
    [ "$status" -eq 124 ] && summary="given up"
    if [ "$status" -eq 0 ]; then
        echo "PASS: $1 (${summary:-no summary}, ${seconds} s)"
    else
        failed=1
        echo "FAIL: $1 (${summary:-status $status}, ${seconds} s)"
        { grep -E '^(FAIL|  got)' "$work/$2.log" || tail -20 "$work/$2.log"; } | sed 's/^/    /'
    fi
}

# Each check writes its log and "status seconds" to $work/<name>.log, .status.
run() { # name, command...
    local name=$1 started=$SECONDS status
    shift
    ( "$@" ) > "$work/$name.log" 2>&1
    status=$?
    echo "$status $((SECONDS - started))" > "$work/$name.status"
}

# Only for a hung emulation: the checks take under three minutes on 2 cores.
deadline=(timeout -k 30 1800)

lv2file_check() {
    fetch_lv2file || return 1
    PATH=$work/bin:$PATH "${deadline[@]}" bash "$tests/hosts/lv2file_test.sh" "$lv2_bundle" "$uri" "$work/bin/kt40-render-both"
}

# Each check runs on one core under qemu: side by side they take the time of the longest.
run lilv "${deadline[@]}" qemu-aarch64-static "$arm64/kt40-lv2-host" "$lv2_bundle" "$work/bin/kt40-render-once" \
    "$tests/hosts/lv2/state_before_ports.txt" &
lilv=$!
run lv2file lv2file_check &
lv2file=$!
run vst3 "${deadline[@]}" bash "$tests/hosts/vst3_contract_test.sh" "$work/bin/kt40-vst3-host" "$vst3_bundle" "$work/bin/kt40-render"
wait "$lilv" "$lv2file"

report "our lilv host runs the arm64 LV2 as kt40-render does" lilv
report "Debian's arm64 lv2file renders through the arm64 LV2 as both kt40-renders do" lv2file
report "JUCE's VST3 hosting on arm64 passes the contract checks on the arm64 VST3" vst3
exit "$failed"

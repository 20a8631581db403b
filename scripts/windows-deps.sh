#!/usr/bin/env bash
# Cross-builds for 64-bit Windows (MinGW-w64) the libraries Debian's JUCE takes
# from the system instead of its own copies: libpng, libjpeg, Ogg, Vorbis and
# FLAC, static, from Debian's patched sources at the versions the Linux build
# links (zlib is Debian's libz-mingw-w64-dev). The result is checked under Wine
# and cached outside the checkout, keyed by those versions and the compiler; a
# second run only prints where. The last line printed is the prefix:
#     prefix=$(bash scripts/windows-deps.sh | tail -1)
#     PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig pkg-config --static --cflags --libs \
#         libpng16 libjpeg flac vorbisfile vorbisenc vorbis ogg
# CMake's pkg_check_modules finds the archives only once the prefix is on
# CMAKE_FIND_ROOT_PATH (the toolchain searches nowhere else), and its imported
# target leaves out private requirements: ask for zlib too.
# Run as root or with sudo: it adds a deb-src entry for the machine's own
# Debian mirror and runs apt-get. KT40_WINDOWS_DEPS chooses the cache folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cache=${KT40_WINDOWS_DEPS:-/var/cache/kt40-windows-deps}

# Source package and the Linux build's -dev package that fixes its version.
libraries=(
    "libogg libogg-dev" "libvorbis libvorbis-dev" "flac libflac-dev"
    "libpng1.6 libpng-dev" "libjpeg-turbo libjpeg62-turbo-dev"
)

as_root=()
if [ "$(id -u)" -ne 0 ]; then
    as_root=(sudo)
fi

say() { echo "windows-deps: $*" >&2; }

# A field of an installed package; empty when it is not installed.
installed() {
    dpkg-query -W -f="\${db:Status-Status} \${$2}\n" "$1" 2> /dev/null | sed -n 's/^installed //p' | head -1
}

# The key: each source version the Linux build uses (without epoch: pkg-config
# escapes what is unusual in paths), then the package versions of MinGW's zlib
# and of the compiler, and this script's own hash (a changed recipe builds
# anew). Empty while any of them is not installed.
cache_key() {
    local lib source dev version parts=()
    for lib in "${libraries[@]}"; do
        read -r source dev <<< "$lib"
        version=$(installed "$dev" source:Version)
        [ -n "$version" ] || return 0
        parts+=("$source-${version#*:}")
    done
    version=$(installed libz-mingw-w64-dev Version)
    [ -n "$version" ] || return 0
    parts+=("zlib-$version")
    version=$(installed gcc-mingw-w64-x86-64-posix Version)
    [ -n "$version" ] || return 0
    parts+=("gcc-$version" "$(sha256sum "$0" | cut -c1-8)")
    local IFS=_
    echo "${parts[*]}"
}

key=$(cache_key)
if [ -n "$key" ] && [ -d "$cache/$key" ]; then
    echo "$cache/$key"
    exit 0
fi

"$root/scripts/setup.sh" >&2
key=$(cache_key)
[ -n "$key" ] || { say "the -dev packages or the compiler are missing after scripts/setup.sh"; exit 1; }

# Debian's sources, from the mirror and suites this machine's own deb entries
# use (those of its release), in our own file for what no deb-src entry has yet.
src_list=/etc/apt/sources.list.d/kt40-windows-deps.sources
wanted=$(python3 - "$src_list" <<'PY'
import glob, os, re, sys
ours = sys.argv[1]
release = dict(line.rstrip('\n').split('=', 1) for line in open('/etc/os-release') if '=' in line)
codename = release.get('VERSION_CODENAME', '').strip('"')

entries = []  # (types, uri, suite, components, signed-by)
def one_line(path):
    for line in open(path):
        line = line.split('#', 1)[0].strip()
        m = re.match(r'(deb|deb-src)\s+(?:\[([^\]]*)\]\s+)?(\S+)\s+(\S+)\s*(.*)', line)
        if m:
            options = dict(o.split('=', 1) for o in (m.group(2) or '').split() if '=' in o)
            entries.append(({m.group(1)}, [m.group(3)], [m.group(4)], m.group(5).split(), options.get('signed-by', '')))
def deb822(path):
    for stanza in re.split(r'\n\s*\n', open(path).read()):
        fields, last = {}, None
        for line in stanza.splitlines():
            if line.startswith('#') or not line.strip():
                continue
            if line[0] in ' \t' and last:
                fields[last] += '\n' + line.strip()
            elif ':' in line:
                last, value = line.split(':', 1)
                last = last.strip().lower()
                fields[last] = value.strip()
        if fields.get('enabled', 'yes').lower() == 'no' or 'uris' not in fields:
            continue
        entries.append((set(fields.get('types', '').split()), fields['uris'].split(), fields.get('suites', '').split(),
                        fields.get('components', '').split(), fields.get('signed-by', '')))

if os.path.exists('/etc/apt/sources.list'):
    one_line('/etc/apt/sources.list')
for path in sorted(glob.glob('/etc/apt/sources.list.d/*.list')):
    one_line(path)
for path in sorted(glob.glob('/etc/apt/sources.list.d/*.sources')):
    if path != ours:
        deb822(path)

have = {(u.rstrip('/'), s) for types, uris, suites, _, _ in entries if 'deb-src' in types for u in uris for s in suites}
for types, uris, suites, components, signed in entries:
    if 'deb' not in types:
        continue
    for uri in uris:
        for suite in suites:
            if (suite == codename or suite.startswith(codename + '-')) and (uri.rstrip('/'), suite) not in have:
                have.add((uri.rstrip('/'), suite))
                print('Types: deb-src\nURIs: %s\nSuites: %s\nComponents: %s' % (uri, suite, ' '.join(components)))
                if signed and '\n' not in signed:
                    print('Signed-By: %s' % signed)
                print()
PY
)
update=0
if [ -n "$wanted" ] && [ "$wanted" != "$(cat "$src_list" 2> /dev/null)" ]; then
    say "adding Debian's source entries in $src_list"
    printf '%s\n' "$wanted" | "${as_root[@]}" tee "$src_list" > /dev/null
    update=1
fi
# Lists without the Linux build's versions may just be old.
for lib in "${libraries[@]}"; do
    read -r source dev <<< "$lib"
    apt-cache showsrc --only-source "$source" 2> /dev/null | grep -qxF "Version: $(installed "$dev" source:Version)" || update=1
done
if [ "$update" -eq 1 ]; then
    "${as_root[@]}" apt-get update -qq >&2
fi

# The Linux build's version of a source package; once the mirror has moved on,
# its revisions of the same upstream release, newest first.
source_versions() {
    local source=$1 wanted=$2 available
    available=$(apt-cache showsrc --only-source "$source" | sed -n 's/^Version: //p')
    if grep -qxF "$wanted" <<< "$available"; then
        echo "$wanted"
        return
    fi
    upstream() { local v=${1#*:}; echo "${v%-*}"; }
    for version in $available; do
        if [ "$(upstream "$version")" = "$(upstream "$wanted")" ]; then
            echo "$version"
        fi
    done | sort -u -r -V
}

if ! mkdir -p "$cache" 2> /dev/null || [ ! -w "$cache" ]; then
    "${as_root[@]}" install -d -o "$(id -u)" "$cache"
fi
# Built beside the cache, moved into place when complete.
work=$(mktemp -d "$cache/.build.XXXXXX")
export WINEPREFIX=$work/wine WINEDEBUG=-all
# No Mono or Gecko installer prompts in a fresh prefix.
export WINEDLLOVERRIDES="mscoree,mshtml="
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
# Wine's server outlives the programs it ran: stop it before its prefix goes.
trap '"$wineserver" -k 2> /dev/null || true; rm -rf "$work"' EXIT
prefix=$work/prefix
# Quiet unless a step fails; then the end of its output.
step() {
    say "$1"
    shift
    "$@" > "$work/step.log" 2>&1 || { tail -n 30 "$work/step.log" >&2; say "failed: $*"; return 1; }
}

# Debian's sources with Debian's patches applied (apt-get source unpacks them
# with dpkg-source -x).
for lib in "${libraries[@]}"; do
    read -r source dev <<< "$lib"
    wanted=$(installed "$dev" source:Version)
    fetched=""
    for version in $(source_versions "$source" "$wanted"); do
        [ "$version" = "$wanted" ] || say "$source $wanted is no longer on the mirror: trying $version, the same upstream release"
        say "fetching $source $version"
        mkdir "$work/$source"
        if (cd "$work/$source" && apt-get source -q "$source=$version" > "$work/step.log" 2>&1); then
            fetched=$version
            break
        fi
        grep '^E:' "$work/step.log" >&2 || tail -n 5 "$work/step.log" >&2
        rm -rf "${work:?}/$source"
    done
    [ -n "$fetched" ] || { say "no source of $source $wanted nor of its upstream release on the mirror"; exit 1; }
    echo "$source $fetched" >> "$work/versions"
done
src() { find "$work/$1" -mindepth 1 -maxdepth 1 -type d; }

# The project's toolchain, finding what the earlier libraries installed; the
# host's own libraries and .pc files stay out of sight.
cat > "$work/toolchain.cmake" <<EOF
include("$root/cmake/mingw-w64-x86_64.cmake")
list(APPEND CMAKE_FIND_ROOT_PATH "$prefix")
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
EOF
export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig
configure() {
    local name=$1
    shift
    step "configuring $name" cmake -S "$(src "$name")" -B "$work/build/$name" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$work/toolchain.cmake" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTING=OFF "$@"
}
build() {
    local name=$1
    shift
    step "building $name" cmake --build "$work/build/$name" --parallel 2 "$@"
}
install_built() {
    step "installing $1" cmake --install "$work/build/$1"
}

configure libogg -DINSTALL_DOCS=OFF
build libogg
install_built libogg

configure libvorbis
build libvorbis
install_built libvorbis

# Without the run-time checks that would need MinGW's libssp.
configure flac -DBUILD_CXXLIBS=OFF -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOCS=OFF \
    -DINSTALL_MANPAGES=OFF -DWITH_OGG=ON -DWITH_STACK_PROTECTOR=OFF -DWITH_FORTIFY_SOURCE=OFF
build flac
install_built flac
# The static library's declarations must not ask for a DLL's imports.
sed -i 's/^Cflags: .*/& -DFLAC__NO_DLL/' "$prefix/lib/pkgconfig/flac.pc"

configure libpng1.6 -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_EXECUTABLES=OFF -DPNG_TESTS=OFF
build libpng1.6
install_built libpng1.6
# zlib, which libpng needs, is Debian's MinGW build, copied beside the others:
# there -lz finds its static archive, not the import library that sits next
# to it in MinGW's own folder.
zlib=/usr/x86_64-w64-mingw32
cp "$zlib/lib/libz.a" "$prefix/lib/"
cp "$zlib/include/zlib.h" "$zlib/include/zconf.h" "$prefix/include/"
cat > "$prefix/lib/pkgconfig/zlib.pc" <<EOF
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: zlib
Description: zlib compression library, from Debian's libz-mingw-w64-dev
Version: $(sed -n 's/^Version: //p' "$zlib/lib/pkgconfig/zlib.pc")
Libs: -L\${libdir} -lz
Cflags: -I\${includedir}
EOF

# Windows' rpcndr.h defines boolean as unsigned char, and jconfig.h then leaves
# its own out; JUCE includes jpeglib.h inside a namespace and needs it there.
jpeg=$(src libjpeg-turbo)
grep -q '^#ifndef __RPCNDR_H__' "$jpeg/win/jconfig.h.in" || { say "libjpeg-turbo's win/jconfig.h.in changed: revisit its boolean"; exit 1; }
sed -i '/^#ifndef __RPCNDR_H__/,/^#endif/c typedef unsigned char boolean;' "$jpeg/win/jconfig.h.in"
configure libjpeg-turbo -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF
build libjpeg-turbo --target jpeg-static
# Its install rules want the programs too: the library, its headers (with the
# internal one JUCE includes) and its .pc by hand.
mkdir -p "$prefix/include" "$prefix/lib/pkgconfig"
cp "$work/build/libjpeg-turbo/libjpeg.a" "$prefix/lib/"
cp "$work/build/libjpeg-turbo/jconfig.h" "$jpeg/jerror.h" "$jpeg/jmorecfg.h" "$jpeg/jpeglib.h" "$jpeg/jpegint.h" "$prefix/include/"
cp "$work/build/libjpeg-turbo/pkgscripts/libjpeg.pc" "$prefix/lib/pkgconfig/"

rm -rf "${prefix:?}/bin" "$prefix/share" "$prefix/include/FLAC++"
cp "$work/versions" "$prefix/versions"
# Their licences, which ship with what links them (share/licences/<library>.txt).
licences=$prefix/share/licences
mkdir -p "$licences"
cp "$(src libogg)/COPYING" "$licences/libogg.txt"
cp "$(src libvorbis)/COPYING" "$licences/libvorbis.txt"
cp "$(src flac)/COPYING.Xiph" "$licences/FLAC.txt"
cp "$(src libpng1.6)/LICENSE" "$licences/libpng.txt"
cp "$jpeg/LICENSE.md" "$licences/libjpeg-turbo.txt"
cp "$jpeg/README.ijg" "$licences/libjpeg-turbo-IJG.txt"
cp /usr/share/doc/libz-mingw-w64-dev/copyright "$licences/zlib.txt"
echo "zlib (libz-mingw-w64-dev) $(installed libz-mingw-w64-dev Version)" >> "$prefix/versions"

# The check: a program that includes the libraries as JUCE's loaders do, linked
# through their pkg-config flags, run under Wine; and JUCE's own image and
# audio format code compiled against them.
modules=(libpng16 libjpeg flac vorbisfile vorbisenc vorbis ogg)
read -ra includes <<< "$(pkg-config --cflags-only-I "${modules[@]}" | sed 's/-I/-isystem /g')"
read -ra defines <<< "$(pkg-config --cflags-only-other "${modules[@]}")"
read -ra libs <<< "$(pkg-config --static --libs "${modules[@]}")"
step "compiling tests/windows/CodecLibsCheck.cpp" x86_64-w64-mingw32-g++-posix -std=c++17 -O2 -Wall -Wextra -Werror \
    "${includes[@]}" "${defines[@]}" "$root/tests/windows/CodecLibsCheck.cpp" -o "$work/codec-libs-check.exe" \
    -static "${libs[@]}"
say "running it under Wine"
"$wine" "$work/codec-libs-check.exe" >&2 2> "$work/wine.log" || { tail -n 20 "$work/wine.log" >&2; say "the libraries fail under Wine"; exit 1; }
for module in juce_graphics juce_audio_formats; do
    step "compiling JUCE's $module against them" x86_64-w64-mingw32-g++-posix -std=c++17 -fsyntax-only -w \
        -DJUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1 -DJUCE_STANDALONE_APPLICATION=1 -DNDEBUG=1 \
        -DJUCE_MODULE_AVAILABLE_juce_core=1 -DJUCE_MODULE_AVAILABLE_juce_events=1 \
        -DJUCE_MODULE_AVAILABLE_juce_graphics=1 -DJUCE_MODULE_AVAILABLE_juce_audio_basics=1 \
        -DJUCE_MODULE_AVAILABLE_juce_audio_formats=1 -DJUCE_USE_FLAC=1 -DJUCE_USE_OGGVORBIS=1 \
        -DJUCE_INCLUDE_PNGLIB_CODE=0 -DJUCE_INCLUDE_JPEGLIB_CODE=0 -DJUCE_INCLUDE_FLAC_CODE=0 \
        -DJUCE_INCLUDE_OGGVORBIS_CODE=0 -I/usr/share/juce/modules "${includes[@]}" "${defines[@]}" \
        "/usr/share/juce/modules/$module/$module.cpp"
done

# Into place in one step, its paths made the final ones first; a run that
# fails before here leaves nothing that looks complete.
final=$cache/$key
find "$prefix" -type f \( -name '*.pc' -o -name '*.cmake' \) -exec sed -i "s|$prefix|$final|g" {} +
if ! mv -T "$prefix" "$final" 2> /dev/null; then
    [ -d "$final" ] || { say "cannot move the libraries to $final"; exit 1; }
    say "another run has just cached $final"
fi
PKG_CONFIG_LIBDIR=$final/lib/pkgconfig pkg-config --exists "${modules[@]}" || { rm -rf "$final"; say "$final's pkg-config files do not resolve"; exit 1; }
say "cached: $(tr '\n' ' ' < "$final/versions")"
echo "$final"

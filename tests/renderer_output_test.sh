#!/usr/bin/env bash
# kt40-render against hostile outputs, times and names: what it writes, what it
# refuses (one line naming the cause, status 2, nothing left behind) and what a
# signal during a render leaves (nothing).
set -u
render=$1
source "$(dirname "$0")/end_to_end_support.sh"
# Some cases leave read-only files and folders behind.
trap 'chmod -R u+w "$work" 2> /dev/null; rm -rf "$work" "$meta"' EXIT
# SIGQUIT and its kind dump core by default: no core files in the folder.
ulimit -c 0

differs() { ! cmp -s "$1" "$2" || { echo "  '$1' and '$2' are the same"; return 1; }; }

tool make stereo.wav 2 44100 1.5 wav
"$render" stereo.wav plain.wav > /dev/null
"$render" --threshold -24 stereo.wav compressed.wav > /dev/null
check "the fixture: a threshold of -24 changes the sound" differs plain.wav compressed.wav

# Times: a change at or past the input's end (1.5 s here) changes nothing,
# however large; one inside it does.
while read -r what at; do
    check "--at $what renders" "$render" --at "$at" --threshold -24 stereo.wav out-late.wav
    check "--at $what changes nothing" cmp -s out-late.wav plain.wav
done <<'EOF'
at-the-end          1.5
past-the-end        2
1e15-seconds        1e15
1e300-seconds       1e300
EOF
"$render" --at 1.4 --threshold -24 stereo.wav out-late.wav > /dev/null
check "--at inside the input still changes the sound" differs out-late.wav plain.wav

# Existing outputs: the new file keeps their permission bits (and owner, as
# root); a link is written through to the file it names and stays a link.
for mode in 600 444 640; do
    echo keep > "mode$mode.wav"
    chmod "$mode" "mode$mode.wav"
    check "over a file of mode $mode: renders" "$render" stereo.wav "mode$mode.wav"
    check "over a file of mode $mode: the mode is kept" equals "$(stat -c %a "mode$mode.wav")" "$mode"
    check "over a file of mode $mode: the render is in it" cmp -s "mode$mode.wav" plain.wav
done
if [ "$(id -u)" = 0 ]; then
    echo keep > owned.wav
    chown nobody:nogroup owned.wav
    "$render" stereo.wav owned.wav > /dev/null
    check "over someone else's file: owner and group kept" equals "$(stat -c %U:%G owned.wav)" nobody:nogroup
fi
mkdir real
echo keep > real/target.wav
chmod 600 real/target.wav
ln -s real/target.wav link.wav
ln -s link.wav link-to-link.wav
ln -s real/new.wav dangling.wav
while read -r what output target; do
    check "$what: renders" "$render" stereo.wav "$output"
    check "$what: still a link" test -L "$output"
    check "$what: the file it names holds the render" cmp -s "$target" plain.wav
done <<'EOF'
a-link                  link.wav           real/target.wav
a-link-to-a-link        link-to-link.wav   real/target.wav
a-link-to-no-file-yet   dangling.wav       real/new.wav
EOF
check "through a link: the target's mode kept" equals "$(stat -c %a real/target.wav)" 600
"$render" --plot link-plot.png stereo.wav out-plot.wav > /dev/null
ln -s real/plot.png plot-link.png
check "a plot through a link" bash -c "'$render' --plot plot-link.png stereo.wav out-plot.wav > /dev/null && test -L plot-link.png && cmp -s real/plot.png link-plot.png"

# Names up to the file system's limit (255 bytes); the hidden file's name is
# cut to fit. One byte more is refused with the reason.
for length in 233 240 255; do
    name=$(printf 'n%.0s' $(seq $((length - 4)))).wav
    check "a $length-byte output name renders" "$render" stereo.wav "$name"
    check "a $length-byte output name: the file is there" cmp -s "$name" plain.wav
    rm -f "$name"
done
accents=$(printf '\xc3\xa9%.0s' $(seq 125)).wav           # 254 bytes in 129 characters
check "a 254-byte name of two-byte characters renders" "$render" stereo.wav "$accents"
check "a 254-byte name of two-byte characters: the file is there" cmp -s "$accents" plain.wav
rm -f "$accents"
plot_name=$(printf 'p%.0s' $(seq 251)).png
check "a 255-byte plot name renders" "$render" --plot "$plot_name" stereo.wav out-plot.wav
rm -f "$plot_name" out-*.wav
check "no hidden file is left after the renders" equals "$(ls -A | grep '\.part-')" ""

# Refusals: one line naming the cause, status 2, the folder as before.
echo keep > existing.wav
echo keep > plain-file
mkfifo fifo-out.wav
ln -s fifo-out.wav link-to-fifo.wav
ln -s loop-b.wav loop-a.wav
ln -s loop-a.wav loop-b.wav
mkdir sub
too_long=$(printf 'n%.0s' $(seq 252)).wav
folder_state() { find . -path ./.config -prune -o -type f -print0 | sort -z | xargs -0 md5sum; find . -path ./.config -prune -o \( -type l -o -type d -o -type p \) -print | sort; find . -path ./.config -prune -o -printf '%m %p\n' | sort; }
export -f folder_state
folder_state > "$meta/before"
refused_rows "$render" <<EOF
output ends with a slash        | 'existing.wav/' names a folder (it ends with '/') | stereo.wav existing.wav/
new output ends with a slash    | names a folder (it ends with '/') | stereo.wav out-error.wav/
demo output ends with a slash   | names a folder | --demo out-error.wav/
plot ends with a slash          | --plot 'sub/' names a folder | --plot sub/ stereo.wav out-error.wav
datasheet ends with a slash     | --datasheet 'sub/' names a folder | --datasheet sub/
threshold in hexadecimal        | --threshold must be a number from -24 to 0, not '-0x10' | --threshold -0x10 stereo.wav out-error.wav
block in hexadecimal            | --block must be a whole number of samples from 1 to 10000000, not '0x200' | --block 0x200 stereo.wav out-error.wav
block with an exponent          | not '5e2' | --block 5e2 stereo.wav out-error.wav
block with a fraction           | not '512.0' | --block 512.0 stereo.wav out-error.wav
gain infinite                   | not 'inf' | --input-gain inf stereo.wav out-error.wav
makeup not a number             | not 'nan' | --makeup nan stereo.wav out-error.wav
time infinite                   | not 'inf' | --at inf --threshold -6 stereo.wav out-error.wav
time in hexadecimal             | not '0x1p3' | --at 0x1p3 --threshold -6 stereo.wav out-error.wav
time with trailing letters      | not '2s' | --at 2s --threshold -6 stereo.wav out-error.wav
time beyond a double            | not '1e400' | --at 1e400 --threshold -6 stereo.wav out-error.wav
datasheet named .json           | --datasheet writes a PNG picture: its name must end with .png, not 'x.json' | --datasheet x.json
datasheet named .PNG.json       | must end with .png | --datasheet sheet.png.json
plot named .jpg                 | --plot writes a PNG picture: its name must end with .png, not 'p.jpg' | --plot p.jpg stereo.wav out-error.wav
datasheet folder missing        | cannot write the datasheet 'nowhere/x.png': no such folder | --datasheet nowhere/x.png
datasheet under a file          | cannot write the datasheet 'plain-file/x.png': no such folder | --datasheet plain-file/x.png
plot folder missing             | cannot write the plot 'nowhere/p.png': no such folder | --plot nowhere/p.png stereo.wav out-error.wav
output folder missing           | cannot write 'nowhere/out-error.wav': no such folder | stereo.wav nowhere/out-error.wav
output is a folder              | cannot write 'sub': it is a folder | stereo.wav sub
output is a FIFO                | cannot write 'fifo-out.wav': it is not a regular file | stereo.wav fifo-out.wav
output links to a FIFO          | it links to | stereo.wav link-to-fifo.wav
output links in a loop          | too many levels of symbolic links | stereo.wav loop-a.wav
output name of 256 bytes        | its name takes 256 bytes, more than the 255 its file system allows | stereo.wav $too_long
EOF
# The empty plot name needs its quotes kept.
refused "empty plot name, quoted" "--plot needs a FILE.png" "$render" --plot "" stereo.wav out-error.wav

# A working folder deeper than the system's path limit (4096 bytes): the output
# still lands, a missing folder there is still called missing.
deep=$(printf 'd%.0s' $(seq 200))
mkdir deep-root
(
    cd deep-root || exit 1
    for _ in $(seq 25); do mkdir "$deep" && cd "$deep" || exit 1; done
    "$render" --demo out.wav > /dev/null 2> "$meta/deep-err"
    echo "$?" > "$meta/deep-status"
    "$render" --demo nowhere/out.wav > /dev/null 2> "$meta/deep-missing"
    mv out.wav "$work/deep-out.wav"
)
check "a deep working folder: renders" equals "$(cat "$meta/deep-status") $(cat "$meta/deep-err")" "0 "
check "a deep working folder: the output is there" equals "$(tool info deep-out.wav 2> /dev/null)" "2 48000 32 float 960000"
check "a deep working folder: a missing folder is named" one_line_with "cannot write 'nowhere/out.wav': no such folder" "$meta/deep-missing"
rm -rf deep-root

# Every signal whose default ends the process, while the hidden file is
# written: it dies of that signal and leaves nothing; also when the output's
# folder was renamed meanwhile, or its name is as long as names go.
tool long long.wav 120
start_render() { # output; python starts it with every signal at its default
    python3 -c 'import os, signal, sys
for s in signal.valid_signals():
    try: signal.signal(s, signal.SIG_DFL)
    except (OSError, ValueError): pass
os.execv(sys.argv[1], sys.argv[1:])' "$render" --block 1 --thd 100 long.wav "$1" > /dev/null 2>&1 &
    pid=$!
}
wait_for_part() { # folder
    for _ in $(seq 600); do ls -A "$1" | grep -q '\.part-' && return 0; sleep 0.05; done
    return 1
}
long_name=$(printf 'n%.0s' $(seq 251)).wav
while read -r signal folder output; do
    mkdir -p "$folder"
    start_render "$folder/$output"
    check "SIG$signal ($folder): caught while the hidden file is written" wait_for_part "$folder"
    moved=$folder
    if [ "$folder" = renamed ]; then moved=renamed-meanwhile; mv renamed "$moved"; fi
    kill -s "$signal" "$pid"
    wait "$pid" 2> /dev/null
    check "SIG$signal ($folder): the render dies of it" equals "$?" "$((128 + $(kill -l "$signal")))"
    check "SIG$signal ($folder): no output and no hidden file" equals "$(ls -A "$moved")" ""
    rm -rf "$moved"
done <<EOF
QUIT    sig  out.wav
USR1    sig  out.wav
USR2    sig  out.wav
ALRM    sig  out.wav
XCPU    sig  out.wav
XFSZ    sig  out.wav
VTALRM  sig  out.wav
PROF    sig  out.wav
PIPE    sig  out.wav
ABRT    sig  out.wav
TERM    renamed  out.wav
TERM    long-name  $long_name
EOF

# Preset names with a line break, a backslash or bytes that are not UTF-8: one
# line each in the list, and --preset takes exactly what the list shows.
presets="$HOME/.config/Quillon Audio/KT40Compressor/Presets"
mkdir -p "$presets/Bank"
printf '<PluginState PresetVersion="1" input="0.75" limit="1.0"/>' > "$presets/Two"$'\n'"Lines.kt40comp"
printf '<PluginState PresetVersion="1" input="1.0"/>' > "$presets/"$'\xe9t\xe9'".kt40comp"
printf '<PluginState PresetVersion="1" input="0.25" limit="1.0"/>' > "$presets/Bank/Back\\slash.kt40comp"
printf '<PluginState PresetVersion="1" input="0.9"/>' > "$presets/Back\\x0aslash.kt40comp"
"$render" --list-presets > "$meta/list"
check "--list-presets: three factory and four user presets, one a line" equals "$(wc -l < "$meta/list")" 7
while read -r shown file; do
    check "listed as $shown" grep -Fxq -- "$shown" "$meta/list"
    cp "$presets/$(printf "$file")" by-path.kt40comp
    "$render" --preset by-path.kt40comp stereo.wav out-by-path.wav > /dev/null
    check "--preset '$shown' renders" "$render" --preset "$shown" stereo.wav out-by-name.wav
    check "--preset '$shown' is that file" cmp -s out-by-name.wav out-by-path.wav
    check "--preset '$shown' changes the sound" differs out-by-name.wav plain.wav
done <<'EOF'
Two\x0aLines          Two\nLines.kt40comp
\xe9t\xe9             \xe9t\xe9.kt40comp
Back\\slash           Bank/Back\\slash.kt40comp
Back\\x0aslash        Back\\x0aslash.kt40comp
EOF

finish

#!/usr/bin/env bash
# kt40-render on hostile input files: each is refused in one line naming its
# real cause, or read as other readers read it, with a warning.
set -u
render=$1
source "$(dirname "$0")/end_to_end_support.sh"

tool make stereo48.wav 2 48000 1 wav
flac -s -f -o stereo48.flac stereo48.wav
tool make stereo.wav 2 44100 1 wav
"$render" --bypass stereo.wav out-wav.wav > /dev/null

# FLAC whose STREAMINFO disagrees with its frames (16-bit stereo 48 kHz):
# readers trust the header, so the audio would come out loud, quiet, one
# channel or at the wrong rate.
streaminfo() { # input, output, field (bits, channels or rate), value
    python3 - "$@" <<'PY'
import sys
src, dst, field, value = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
d = bytearray(open(src, 'rb').read())
assert d[:4] == b'fLaC' and d[4] & 0x7f == 0, 'STREAMINFO first'
x = int.from_bytes(d[18:26], 'big')
rate, channels, bits, total = x >> 44, ((x >> 41) & 7) + 1, ((x >> 36) & 31) + 1, x & ((1 << 36) - 1)
rate, channels, bits = {'rate': (value, channels, bits), 'channels': (rate, value, bits), 'bits': (rate, channels, value)}[field]
d[18:26] = (rate << 44 | (channels - 1) << 41 | (bits - 1) << 36 | total).to_bytes(8, 'big')
open(dst, 'wb').write(d)
PY
}
streaminfo stereo48.flac info-4-bit.flac bits 4
streaminfo stereo48.flac info-32-bit.flac bits 32
streaminfo stereo48.flac info-mono.flac channels 1
streaminfo stereo48.flac info-8000.flac rate 8000

# Files of other kinds that look like ours at a glance.
python3 - <<'PY'
import struct, zlib

def ogg_crc(data):
    crc = 0
    for byte in data:
        crc ^= byte << 24
        for _ in range(8):
            crc = ((crc << 1) ^ 0x04C11DB7 if crc & 0x80000000 else crc << 1) & 0xFFFFFFFF
    return crc

def ogg_page(packet, flags, serial, sequence, granule=0):
    header = b'OggS' + struct.pack('<BBqIIIB', 0, flags, granule, serial, sequence, 0, 1) + bytes([len(packet)])
    page = bytearray(header + packet)
    page[22:26] = struct.pack('<I', ogg_crc(page))
    return bytes(page)

# Opus: its identification and comment headers, as the first two pages of a stream.
opus_head = b'OpusHead' + struct.pack('<BBHIhB', 1, 2, 312, 48000, 0, 0)
opus_tags = b'OpusTags' + struct.pack('<I', 4) + b'test' + struct.pack('<I', 0)
open('opus.ogg', 'wb').write(ogg_page(opus_head, 2, 7, 0) + ogg_page(opus_tags, 0, 7, 1))

# MP3: MPEG-1 Layer III frames (128 kbit/s, 44.1 kHz), with and without an ID3v2 tag in front.
frames = (b'\xff\xfb\x90\x64' + bytes(413)) * 3
id3 = b'ID3\x04\x00\x00' + bytes([0, 0, 0, 10]) + bytes(10)
open('tagged.mp3', 'wb').write(id3 + frames)
open('bare.mp3', 'wb').write(frames)
PY
flac -s -f --ogg -o ogg-flac.oga stereo.wav
oggenc -Q -s 1 -o first.ogg stereo.wav
oggenc -Q -s 2 -o second.ogg stereo48.wav
cat first.ogg second.ogg > chained.ogg

# WAV and AIFF headers that would make the reader walk gigabytes or millions
# of chunks: RIFF....WAVE then 4 GB of zeros (sparse, so the test stays small).
printf 'RIFF....WAVE' > sparse.wav
truncate -s 4294967308 sparse.wav
printf 'FORM....AIFF' > sparse.aiff
truncate -s 4294967308 sparse.aiff
python3 -c "import sys; sys.stdout.buffer.write(b'RIFF\0\0\0\0WAVE' + b'JUNK\0\0\0\0' * 5000)" > empty-chunks.wav

# A WAV as a streaming writer leaves it: sizes of 0, the audio after them.
python3 - <<'PY'
import struct
d = bytearray(open('stereo.wav', 'rb').read())
at = d.index(b'data')
d[4:8] = struct.pack('<I', 0)
d[at + 4:at + 8] = struct.pack('<I', 0)
open('streamed.wav', 'wb').write(d)
PY
python3 - <<'PY'
# An odd-sized chunk without the pad byte after it, as some writers leave it.
d = open('stereo.wav', 'rb').read()
body = b'WAVE' + b'LIST' + (3).to_bytes(4, 'little') + b'abc' + d[12:]
open('unpadded.wav', 'wb').write(b'RIFF' + len(body).to_bytes(4, 'little') + body)
PY
tool make empty-then-list.wav 2 44100 0 wav     # a data chunk of 0 bytes, then a LIST chunk: empty, not audio
printf 'LIST\x04\x00\x00\x00INFO' >> empty-then-list.wav

# Hostile inputs: one line naming the cause, status 2, and the folder exactly
# as before (no output, no hidden .part file, inputs untouched).
# The 4 GB sparse files by size and time, so the listing does not read them.
folder_state() {
    find . -path ./.config -prune -o -type f -size -16M -print0 | sort -z | xargs -0 md5sum
    find . -path ./.config -prune -o -type f -size +16M -printf '%p %s %T@\n' | sort
    find . -path ./.config -prune -o \( -type l -o -type d -o -type p \) -print | sort
}
export -f folder_state
folder_state > "$meta/before"
# A hang guard only: each is refused at once.
refused_rows timeout 20 "$render" <<EOF
FLAC header says 4-bit          | damaged FLAC header: it announces 4-bit, 2 channels, 48000 Hz audio, its frames hold 16-bit | info-4-bit.flac out-error.wav
FLAC header says 32-bit         | damaged FLAC header: it announces 32-bit | info-32-bit.flac out-error.wav
FLAC header says mono           | damaged FLAC header: it announces 16-bit, 1 channel, 48000 Hz audio, its frames hold 16-bit, 2 channels | info-mono.flac out-error.wav
FLAC header says 8000 Hz        | damaged FLAC header: it announces 16-bit, 2 channels, 8000 Hz audio, its frames hold 16-bit, 2 channels, 48000 Hz | info-8000.flac out-error.wav
MP3 with an ID3 tag             | 'tagged.mp3': it is an MP3 file; only WAV, AIFF, FLAC and Ogg Vorbis are supported | tagged.mp3 out-error.wav
MP3 without a tag               | 'bare.mp3': it is an MP3 file | bare.mp3 out-error.wav
Ogg Opus                        | 'opus.ogg': it is an Ogg Opus stream; only Vorbis is supported in Ogg | opus.ogg out-error.wav
Ogg FLAC                        | 'ogg-flac.oga': it is an Ogg FLAC stream | ogg-flac.oga out-error.wav
chained Ogg Vorbis              | 'chained.ogg': it is a chained Ogg stream (2 streams one after another) | chained.ogg out-error.wav
chained Ogg, even accepting cuts| it is a chained Ogg stream | --accept-cut-off chained.ogg out-error.wav
RIFF....WAVE and 4 GB of zeros  | 'sparse.wav': its header is damaged (no chunk at byte 12) | sparse.wav out-error.wav
FORM....AIFF and 4 GB of zeros  | 'sparse.aiff': its header is damaged (no chunk at byte 12) | sparse.aiff out-error.wav
5000 empty chunks               | its header is damaged (more than 4096 chunks before the audio) | empty-chunks.wav out-error.wav
EOF

# A data size of 0 with audio after it: read to the end of the file, as other
# readers do, and said so on stderr.
"$render" --bypass streamed.wav out-streamed.wav > /dev/null 2> "$meta/err"
check "data size 0: renders" equals "$?" 0
check "data size 0: one warning line" one_line_with "kt40-render: warning: 'streamed.wav': its data chunk announces no audio; reading what follows it to the end of the file" "$meta/err"
check "data size 0: every sample of the file" cmp -s out-streamed.wav out-wav.wav
check "a chunk without its pad byte: renders" "$render" --bypass unpadded.wav out-unpadded.wav
check "a chunk without its pad byte: every sample" cmp -s out-unpadded.wav out-wav.wav
"$render" --bypass empty-then-list.wav out-empty.wav > /dev/null 2> "$meta/err"
check "data size 0 before another chunk: renders" equals "$?" 0
check "data size 0 before another chunk: no warning" equals "$(cat "$meta/err")" ""
check "data size 0 before another chunk: no audio, not the chunk read as audio" equals "$(tool info out-empty.wav | cut -d' ' -f5)" 0

# A FLAC or Ogg Vorbis input cut while it renders fails the render and leaves
# no output. The render is slowed down (one-frame blocks) as in the signal test
# of renderer_test.sh, and the input cut once its hidden output file exists.
tool long long.wav 120
flac -s -f -o long.flac long.wav
oggenc -Q -o long.ogg long.wav
for input in long.flac long.ogg; do
    cp "$input" "cut-$input"
    "$render" --block 1 --thd 100 "cut-$input" out-cut.wav > /dev/null 2> "$meta/err" &
    pid=$!
    for _ in $(seq 600); do ls .out-cut.wav.part-* > /dev/null 2>&1 && break; sleep 0.05; done
    truncate -s $(($(stat -c %s "$input") / 2)) "cut-$input"
    wait "$pid"
    check "$input cut while rendering: exit status 2" equals "$?" 2
    check "$input cut while rendering: one line naming the cause" one_line_with "reading 'cut-$input' failed: it could not be read, or changed while rendering" "$meta/err"
    check "$input cut while rendering: no output and no hidden file" bash -c '! ls out-cut.wav .out-cut.wav.part-* 2> /dev/null | grep -q .'
done

finish

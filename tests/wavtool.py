"""Small WAV/AIFF fixture maker and reader (8- to 32-bit integer and float WAV) for the
renderer's end-to-end tests, and the makers of unusual or damaged headers for their hostile inputs."""
import aifc, math, struct, sys, wave


def make(path, channels, rate, seconds, kind):
    frames = int(rate * seconds)
    data = bytearray()
    for i in range(frames):
        for ch in range(channels):
            x = 0.5 * math.sin(2 * math.pi * (440 + 110 * ch) * i / rate)
            v = int(round(x * 32767))
            data += struct.pack('>h' if kind == 'aiff' else '<h', v)
    opener = aifc.open if kind == 'aiff' else wave.open
    with opener(path, 'wb') as f:
        f.setnchannels(channels)
        f.setsampwidth(2)
        f.setframerate(rate)
        f.writeframes(bytes(data))


def make_long(path, seconds, rate=48000):
    """A long 16-bit stereo WAV: a ten-second phrase of loud and quiet tones, repeated."""
    import array
    phrase = array.array('h')
    for i in range(rate * 10):
        level = 0.9 if (i // rate) % 2 == 0 else 0.05
        x = int(level * 32767 * math.sin(2 * math.pi * 220 * i / rate))
        phrase.extend((x, -x))
    total = int(seconds * rate)
    with open(path, 'wb') as f:
        data_bytes = total * 4
        f.write(b'RIFF' + struct.pack('<I', min(36 + data_bytes, 0xFFFFFFFF)) + b'WAVE')
        f.write(b'fmt ' + struct.pack('<IHHIIHH', 16, 1, 2, rate, rate * 4, 4, 16))
        f.write(b'data' + struct.pack('<I', min(data_bytes, 0xFFFFFFFF)))
        block = phrase.tobytes()
        left = data_bytes
        while left > 0:
            f.write(block[:left])
            left -= len(block)


def read_chunks(path):
    raw = open(path, 'rb').read()
    assert raw[:4] == b'RIFF' and raw[8:12] == b'WAVE', 'not a WAV file'
    pos, chunks = 12, {}
    while pos + 8 <= len(raw):
        cid, size = raw[pos:pos + 4], struct.unpack('<I', raw[pos + 4:pos + 8])[0]
        chunks[cid] = raw[pos + 8:pos + 8 + size]
        pos += 8 + size + (size & 1)
    return chunks


def read(path):
    """Returns (channels, rate, bits, is_float, samples as floats interleaved).
    Samples are read in the containers the frame size gives: 12 bits in 16, 20 in 24."""
    c = read_chunks(path)
    tag, channels, rate, _, block_align, bits = struct.unpack('<HHIIHH', c[b'fmt '][:16])
    if tag == 0xFFFE:
        tag = struct.unpack('<H', c[b'fmt '][24:26])[0]
    data = c[b'data']
    width = block_align // channels
    data = data[:len(data) - len(data) % block_align]
    if tag == 3:
        samples = struct.unpack('<%df' % (len(data) // 4), data)
    elif width == 1:
        samples = [(v - 128) / 128.0 for v in data]
    else:
        scale = float(1 << (8 * width - 1))
        samples = [int.from_bytes(data[i:i + width], 'little', signed=True) / scale
                   for i in range(0, len(data), width)]
    return channels, rate, bits, tag == 3, samples


def write_wav(path, channels, rate, bits, width, data):
    with open(path, 'wb') as f:
        f.write(b'RIFF' + struct.pack('<I', 36 + len(data) + (len(data) & 1)) + b'WAVE')
        f.write(b'fmt ' + struct.pack('<IHHIIHH', 16, 1, channels, rate, (rate * channels * width) & 0xFFFFFFFF,
                                      (channels * width) & 0xFFFF, bits))
        f.write(b'data' + struct.pack('<I', len(data)) + data + b'\0' * (len(data) & 1))


def make_bits(path, bits, channels, rate, seconds):
    """Integer samples of `bits` bits, left-aligned in whole bytes as WAV keeps them."""
    width = (bits + 7) // 8
    data = bytearray()
    for i in range(int(rate * seconds)):
        for ch in range(channels):
            x = 0.7 * math.sin(2 * math.pi * (300 + 200 * ch) * i / rate)
            v = int(round(x * ((1 << (bits - 1)) - 1))) << (8 * width - bits)
            data += v.to_bytes(width, 'little', signed=True)
    write_wav(path, channels, rate, bits, width, bytes(data))


def claim(src, dst, data_bytes, rf64):
    """The WAV src with a data chunk announcing data_bytes (its real size when -1), as WAV or RF64."""
    c = read_chunks(src)
    data = c[b'data']
    size = len(data) if data_bytes < 0 else data_bytes
    fmt = b'fmt ' + struct.pack('<I', len(c[b'fmt '])) + c[b'fmt ']
    with open(dst, 'wb') as f:
        if rf64:
            ds64 = struct.pack('<QQQI', 4 + 36 + len(fmt) + 8 + size, size, 0, 0)
            f.write(b'RF64' + struct.pack('<I', 0xFFFFFFFF) + b'WAVE' + b'ds64' + struct.pack('<I', len(ds64)) + ds64)
            f.write(fmt + b'data' + struct.pack('<I', 0xFFFFFFFF) + data)
        else:
            f.write(b'RIFF' + struct.pack('<I', min(4 + len(fmt) + 8 + size, 0xFFFFFFFF)) + b'WAVE')
            f.write(fmt + b'data' + struct.pack('<I', min(size, 0xFFFFFFFF)) + data)


def diff(a, b, prefix):
    assert len(a) == len(b) or (prefix and len(b) <= len(a)), 'lengths differ: %d vs %d' % (len(a), len(b))
    print('%.9g' % max((abs(x - y) for x, y in zip(a, b)), default=0.0))


def main():
    cmd = sys.argv[1]
    if cmd == 'make':
        _, _, path, channels, rate, seconds, kind = sys.argv
        make(path, int(channels), int(rate), float(seconds), kind)
    elif cmd == 'long':
        make_long(sys.argv[2], float(sys.argv[3]))
    elif cmd == 'info':
        channels, rate, bits, is_float, samples = read(sys.argv[2])
        print(channels, rate, bits, 'float' if is_float else 'int', len(samples) // channels)
    elif cmd in ('maxdiff', 'prefixdiff'):
        # prefixdiff: the second file is as long as the first or shorter, and equals its start.
        diff(read(sys.argv[2])[4], read(sys.argv[3])[4], cmd == 'prefixdiff')
    elif cmd == 'rangediff':
        # frames [start, end) of two files with the same channel count
        _, _, a, b, start, end = sys.argv
        channels, _, _, _, x = read(a)
        y = read(b)[4]
        lo, hi = int(start) * channels, int(end) * channels
        diff(x[lo:hi], y[lo:hi], False)
    elif cmd == 'delayeddiff':
        # the second file is the first delayed by a number of frames (a host's uncompensated latency)
        _, _, a, b, frames = sys.argv
        channels, _, _, _, x = read(a)
        y = read(b)[4]
        shift = int(frames) * channels
        n = min(len(x), len(y) - shift)
        diff(x[:n], y[shift:shift + n], False)
    elif cmd == 'bits':
        _, _, path, bits, channels, rate, seconds = sys.argv
        make_bits(path, int(bits), int(channels), int(rate), float(seconds))
    elif cmd in ('claim', 'rf64'):
        claim(sys.argv[2], sys.argv[3], int(sys.argv[4]) if len(sys.argv) > 4 else -1, cmd == 'rf64')
    elif cmd == 'channels':
        _, _, path, channels = sys.argv
        write_wav(path, int(channels), 48000, 16, 2, bytes(4))


if __name__ == '__main__':
    main()

"""Small WAV/AIFF fixture maker and reader (16-bit, 24-bit and float WAV) for the renderer's end-to-end test."""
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
    """Returns (channels, rate, bits, is_float, samples as floats interleaved)."""
    c = read_chunks(path)
    tag, channels, rate, _, _, bits = struct.unpack('<HHIIHH', c[b'fmt '][:16])
    if tag == 0xFFFE:
        tag = struct.unpack('<H', c[b'fmt '][24:26])[0]
    data = c[b'data']
    if tag == 3:
        samples = struct.unpack('<%df' % (len(data) // 4), data)
    elif bits == 24:
        samples = [int.from_bytes(data[i:i + 3], 'little', signed=True) / 8388608.0
                   for i in range(0, len(data) - 2, 3)]
    else:
        samples = [v / 32768.0 for v in struct.unpack('<%dh' % (len(data) // 2), data)]
    return channels, rate, bits, tag == 3, samples


def main():
    cmd = sys.argv[1]
    if cmd == 'make':
        _, _, path, channels, rate, seconds, kind = sys.argv
        make(path, int(channels), int(rate), float(seconds), kind)
    elif cmd == 'info':
        channels, rate, bits, is_float, samples = read(sys.argv[2])
        print(channels, rate, bits, 'float' if is_float else 'int', len(samples) // channels)
    elif cmd == 'maxdiff':
        a, b = read(sys.argv[2])[4], read(sys.argv[3])[4]
        assert len(a) == len(b), 'lengths differ: %d vs %d' % (len(a), len(b))
        print('%.9g' % max((abs(x - y) for x, y in zip(a, b)), default=0.0))


if __name__ == '__main__':
    main()

"""Audio into and out of an Ardour session for the Ardour host test.

import SESSION_FILE INPUT.wav SECONDS PLAYED.wav
    Puts the first SECONDS of a stereo 48 kHz WAV on the track of a saved
    session as an import that copies the file would: one mono float WAV per
    channel in the session's audio folder, their sources, and one region at
    the start of the track's playlist, without fades, so that it plays the
    samples unchanged. ardour7-lua has no import call, so this edits the
    session file between runs. Writes what the region plays to PLAYED.wav.
join LEFT.wav RIGHT.wav OUT.wav
    One stereo float WAV from the two mono files of a bounced stereo track."""
import os, re, struct, sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..'))
import wavtool

# Ardour 7 keeps audio times in superclock ticks, 282240000 a second.
TICKS_PER_SAMPLE = 282240000 // 48000


def write_float(path, channels, samples):
    data = struct.pack('<%df' % len(samples), *samples)
    with open(path, 'wb') as f:
        f.write(b'RIFF' + struct.pack('<I', 36 + len(data)) + b'WAVE')
        f.write(b'fmt ' + struct.pack('<IHHIIHH', 16, 3, channels, 48000, 48000 * 4 * channels, 4 * channels, 32))
        f.write(b'data' + struct.pack('<I', len(data)) + data)


def join(left, right, out):
    a, b = wavtool.read(left)[4], wavtool.read(right)[4]
    assert len(a) == len(b), 'the two channels differ in length'
    write_float(out, 2, [x for pair in zip(a, b) for x in pair])


def import_region(session_file, wav, seconds, played):
    channels, rate, _, _, samples = wavtool.read(wav)
    assert channels == 2 and rate == 48000, 'a stereo 48 kHz input is expected'
    frames = min(len(samples) // 2, int(float(seconds) * rate))
    samples = samples[:2 * frames]
    write_float(played, 2, samples)

    # Ardour keeps exactly one folder in interchange/ and refuses a session with more.
    folder = os.path.dirname(os.path.abspath(session_file))
    interchange, = os.listdir(os.path.join(folder, 'interchange'))
    audio = os.path.join(folder, 'interchange', interchange, 'audiofiles')
    files = ['input%L.wav', 'input%R.wav']
    for ch, file in enumerate(files):
        write_float(os.path.join(audio, file), 1, samples[ch::2])

    xml = open(session_file).read()
    # New objects take ids from the session's counter, which then moves past them.
    counter = int(re.search(r'id-counter="(\d+)"', xml).group(1))
    left, right, region = counter + 1, counter + 2, counter + 3
    xml = xml.replace('id-counter="%d"' % counter, 'id-counter="%d"' % region, 1)

    sources = ''.join('<Source name="%s" type="audio" flags="" id="%d" natural-position="a0" channel="0" origin="" gain="1"/>'
                      % (file, ident) for file, ident in zip(files, (left, right)))
    xml, found_sources = re.subn(r'<Sources/>', '<Sources>%s</Sources>' % sources, xml, count=1)
    region_xml = ('<Region name="input" muted="0" opaque="1" locked="0" whole-file="0" import="1" start="a0" '
                  'length="a%d@a0" sync-position="a0" layering-index="0" envelope-active="0" fade-in-active="0" '
                  'fade-out-active="0" scale-amplitude="1" id="%d" type="audio" source-0="%d" source-1="%d" '
                  'master-source-0="%d" master-source-1="%d" channels="2"/>'
                  % (frames * TICKS_PER_SAMPLE, region, left, right, left, right))
    xml, found_playlist = re.subn(r'(<Playlist [^>]*type="audio"[^>]*)/>', r'\1>%s</Playlist>' % region_xml, xml, count=1)
    assert found_sources == 1 and found_playlist == 1, 'not a fresh session with one empty audio track'
    open(session_file, 'w').write(xml)


if __name__ == '__main__':
    {'import': import_region, 'join': join}[sys.argv[1]](*sys.argv[2:])

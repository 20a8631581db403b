/*
 * Turns the first bytes of an audio file into a layout by walking its chunks until both the format
 * and the audio are found, in whichever order they come. readPcmHeader tries the WAV family first
 * and the AIFF family only when the stream is no WAV. Both walkers fill a layout as they go, leave
 * through fault on damage, and end in setFrames, which limits the frame count to what the stream
 * holds. Reads go through readAt with absolute positions, so nothing depends on where the stream
 * stood before.
 */
#include "PcmHeader.h"

#include <cmath>
#include <cstring>

namespace
{
    using juce::int64;
    using juce::uint8;
    using juce::uint16;
    using juce::uint32;
    using juce::uint64;

    constexpr int64 maxInt64 = std::numeric_limits<int64>::max();

    // A short read counts as a failure, and dest may then be partly written, so callers must not
    // use it.
    bool readAt (juce::InputStream& in, int64 position, void* dest, int numBytes)
    {
        return in.setPosition (position) && in.read (dest, numBytes) == numBytes;
    }

    // Compares exactly four bytes, case and trailing space included, so tag needs at least four
    // characters: "fmt " matches, "FMT " does not.
    bool isTag (const uint8* bytes, const char* tag) { return std::memcmp (bytes, tag, 4) == 0; }

    // Building numbers byte by byte gives the same result on hosts of either byte order and needs
    // no alignment. The cast before each shift keeps a high top byte out of a signed int's sign
    // bit. The bytes 44 ac 00 00 give 44100.
    uint32 le32 (const uint8* b) { return (uint32) b[0] | (uint32) b[1] << 8 | (uint32) b[2] << 16 | (uint32) b[3] << 24; }
    uint16 le16 (const uint8* b) { return (uint16) (b[0] | b[1] << 8); }
    uint64 le64 (const uint8* b) { return (uint64) le32 (b) | (uint64) le32 (b + 4) << 32; }
    uint32 be32 (const uint8* b) { return (uint32) b[3] | (uint32) b[2] << 8 | (uint32) b[1] << 16 | (uint32) b[0] << 24; }
    uint16 be16 (const uint8* b) { return (uint16) (b[1] | b[0] << 8); }

    // Sizes past the int64 range become its maximum instead of turning negative, which would upset
    // the comparisons with the stream length.
    int64 capped (uint64 size) { return (int64) std::min<uint64> (size, (uint64) maxInt64); }

    juce::String tagText (const uint8* b)
    {
        // Bytes that cannot be printed become '?', so a damaged tag still makes a readable
        // message.
        juce::String s;
        for (int i = 0; i < 4; ++i)
            s << (b[i] >= 32 && b[i] < 127 ? juce::String::charToString ((juce::juce_wchar) b[i]) : juce::String ("?"));
        return s;
    }

    /** Chunk IDs are four printable ASCII characters; anything else is not a chunk. */
    bool isChunkId (const uint8* b)
    {
        for (int i = 0; i < 4; ++i)
            if (b[i] < 32 || b[i] > 126)
                return false;
        return true;
    }

    // Real files hold a handful of chunks; a walk over millions of empty ones is an attack on the time it takes.
    constexpr int maxChunks = 4096;

    juce::String notAChunk (int64 pos)
    {
        return "its header is damaged (no chunk at byte " + juce::String (pos) + ")";
    }

    juce::String tooManyChunks()
    {
        return "its header is damaged (more than " + juce::String (maxChunks) + " chunks before the audio)";
    }

    /** Reads the chunk header at pos into head. Writers that forget the pad byte after
        a chunk of odd size put the next one a byte early; that one is taken too. */
    bool readChunkHeader (juce::InputStream& in, int64& pos, bool afterOddChunk, uint8* head)
    {
        if (! readAt (in, pos, head, 8))
            return false;
        // Looks a byte earlier only when the ID at pos is no ID, so a correctly padded file is
        // never shifted. A chunk of 3 bytes with its body at 20 should be followed by one at 24;
        // without the pad byte it is found at 23. Success here means only that bytes were read:
        // callers still test the ID themselves.
        if (! isChunkId (head) && afterOddChunk && readAt (in, pos - 1, head, 8) && isChunkId (head))
            --pos;
        return true;
    }

    // Sets recognised even though the read failed, so readPcmHeader reports this error instead of
    // trying the next family.
    PcmHeader fault (const PcmLayout& l, const juce::String& error)
    {
        PcmHeader h;
        h.recognised = true;
        h.error = error;
        h.layout = l;
        return h;
    }

    /** Whether a chunk header that fits the file starts at pos, or nothing does (the file ends there). */
    bool isChunkAt (juce::InputStream& in, int64 pos, int64 length)
    {
        uint8 head[8];
        if (pos >= length)
            return true;
        // The size must fit as well as the ID, because audio bytes can happen to be printable
        // characters.
        return readAt (in, pos, head, 8) && isChunkId (head) && pos + 8 + (int64) le32 (head + 4) <= length;
    }

    /** Frames announced and present, from the data's byte count and where it starts. */
    void setFrames (PcmLayout& l, int64 dataBytes, int64 streamLength, int64 announced)
    {
        const auto frameBytes = l.frameBytes();
        // A data start beyond the end of the stream gives 0 instead of a negative count. With 1000
        // data bytes announced at byte 44 of an 844-byte file and 4-byte frames, 800 bytes are
        // available: 200 frames present against 250 announced.
        const auto available = std::max<int64> (0, std::min (dataBytes, streamLength - l.dataStart));
        l.announcedFrames = announced;
        // A frame of 0 bytes, as with no channels, must not be divided by. A partial frame at the
        // end is dropped.
        l.presentFrames = frameBytes > 0 ? std::min (announced, available / frameBytes) : 0;
    }

    // Returns an unrecognised header only while the first twelve bytes are in question; from then
    // on every problem is a fault.
    PcmHeader readWav (juce::InputStream& in, int64 length)
    {
        uint8 riff[12];
        if (! readAt (in, 0, riff, 12) || ! isTag (riff + 8, "WAVE"))
            return {};

        const auto isRF64 = isTag (riff, "RF64");
        if (! isRF64 && ! isTag (riff, "RIFF"))
            return {};

        PcmLayout l;
        l.formatName = isRF64 ? "RF64" : "WAV";
        uint16 tag = 0, blockAlign = 0;
        bool haveFormat = false, haveData = false, haveDs64 = false;
        int64 dataBytes = 0, ds64DataBytes = 0;
        juce::String warning;

        // Chunks up to the end of the file: writers that stream leave the RIFF size wrong.
        for (int64 pos = 12, count = 0, previousSize = 0; pos + 8 <= length && ! (haveFormat && haveData); ++count)
        {
            uint8 head[8];
            if (! readChunkHeader (in, pos, (previousSize & 1) != 0, head))
                break;
            if (! isChunkId (head))
                return fault (l, notAChunk (pos));
            // Counts from 0, so 4096 chunks are accepted and the header of the next one ends the
            // walk.
            if (count == maxChunks)
                return fault (l, tooManyChunks());

            const auto size = le32 (head + 4);
            previousSize = size;
            const auto body = pos + 8;
            // The sum is done in 64 bits, so a size of 0xffffffff cannot wrap around and send the
            // walk backwards. Chunks of odd size are followed by a pad byte that the size leaves
            // out.
            auto next = body + (int64) size + (size & 1);

            if (isTag (head, "ds64") && isRF64 && ! haveDs64)
            {
                uint8 ds[24];
                if (size < 24 || ! readAt (in, body, ds, 24))
                    return fault (l, "its ds64 chunk is too short");
                // The first eight bytes hold the size of the whole file, which the walk does not
                // need; the data size follows them.
                ds64DataBytes = capped (le64 (ds + 8));
                haveDs64 = true;
            }
            else if (isTag (head, "fmt ") && ! haveFormat)
            {
                uint8 fmt[40];
                // Reads no more than the chunk holds, so a 16-byte chunk leaves the rest of fmt
                // unset. The extensible branch must therefore check for 40 bytes before it looks
                // at offset 24.
                if (size < 16 || ! readAt (in, body, fmt, (int) std::min<uint32> (size, 40)))
                    return fault (l, "its format chunk is too short");

                tag = le16 (fmt);
                l.numChannels = le16 (fmt + 2);
                l.sampleRate = (double) le32 (fmt + 4);
                blockAlign = le16 (fmt + 12);
                l.bitsPerSample = le16 (fmt + 14);

                // An extensible chunk keeps the real format tag in the first two bytes of a GUID,
                // and the other 14 must match the standard tail. A GUID with another tail becomes
                // 0xffff, which the tag check after the loop refuses.
                if (tag == 0xfffe)
                {
                    static const uint8 guidTail[] = { 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 };
                    if (size < 40)
                        return fault (l, "its extensible format chunk is too short");
                    tag = std::memcmp (fmt + 26, guidTail, sizeof (guidTail)) == 0 ? le16 (fmt + 24) : 0xffff;
                }
                haveFormat = true;
            }
            else if (isTag (head, "data"))
            {
                // In RF64 a size of 0xffffffff means that the real size is in ds64, so that chunk
                // has to come before the data. Any smaller size is taken as it stands.
                if (isRF64 && size == 0xffffffff && ! haveDs64)
                    return fault (l, "it has no ds64 chunk");

                haveData = true;
                l.dataStart = body;
                dataBytes = (isRF64 && size == 0xffffffff) ? ds64DataBytes : (int64) size;

                // A writer that streamed and never came back leaves a size of 0 with the audio after
                // it. Other readers take it to the end of the file, and so does this one, with a warning.
                if (dataBytes == 0 && ! isChunkAt (in, body, length))
                {
                    dataBytes = length - body;
                    warning = "its data chunk announces no audio; reading what follows it to the end of the file";
                }
                // Compares before adding, because a size from ds64 can be so large that body +
                // dataBytes would overflow. Data that reaches the end of the file ends the walk.
                next = dataBytes < length - body ? body + dataBytes + (dataBytes & 1) : length;
            }

            pos = next;
        }

        if (! haveFormat)
            return fault (l, "it has no format chunk");

        // Tag 1 is integer PCM and tag 3 is IEEE float.
        if (tag != 1 && tag != 3)
            return fault (l, "compressed WAV data (format tag " + juce::String (tag) + ") is not supported");

        l.isFloat = tag == 3;

        // Without channels there is nothing to divide by; the frame size stays 0 and the result
        // holds no frames.
        if (l.numChannels > 0)
        {
            if (blockAlign == 0 || blockAlign % l.numChannels != 0)
                return fault (l, "its frame size of " + juce::String (blockAlign) + " bytes does not fit "
                              + juce::String (l.numChannels) + " channels");

            // The container size comes from the frame size, not from the bit depth: 6 bytes for 2
            // channels are 3 bytes each, which may hold 20 or 24 bits.
            l.bytesPerSample = blockAlign / (int) l.numChannels;
            // Floats must fill their container exactly, while integers may be narrower than
            // theirs, up to 4 bytes.
            const auto fits = l.isFloat ? (l.bitsPerSample == 32 && l.bytesPerSample == 4) || (l.bitsPerSample == 64 && l.bytesPerSample == 8)
                                        : l.bitsPerSample >= 1 && l.bitsPerSample <= (unsigned) l.bytesPerSample * 8 && l.bytesPerSample <= 4;
            if (! fits)
                return fault (l, juce::String (l.bitsPerSample) + "-bit " + (l.isFloat ? "float" : "integer") + " samples in "
                              + juce::String (l.bytesPerSample * 8) + "-bit containers are not supported");
        }

        // 8-bit WAV samples are unsigned; every wider kind is signed.
        l.isUnsigned = ! l.isFloat && l.bytesPerSample == 1;

        if (! haveData)
            return fault (l, "it has no data chunk");

        PcmHeader h;
        h.recognised = true;
        setFrames (l, dataBytes, length, l.frameBytes() > 0 ? dataBytes / l.frameBytes() : 0);
        h.layout = l;
        // The warning is passed on only if there is at least one whole frame to read.
        if (l.presentFrames > 0)
            h.warning = warning;
        return h;
    }

    /** The 80-bit extended float AIFF stores its sample rate in. */
    double extendedToDouble (const uint8* b)
    {
        // The top bit of the first byte is the sign, so it is masked off here and applied at the
        // end.
        const auto exponent = ((b[0] & 0x7f) << 8) | b[1];
        const auto mantissa = (uint64) be32 (b + 2) << 32 | be32 (b + 6);

        if (exponent == 0 && mantissa == 0)
            return 0.0;
        // The highest exponent stands for infinity and NaN alike; both come back as infinity.
        if (exponent == 0x7fff)
            return std::numeric_limits<double>::infinity();

        // 16383 is the exponent's bias, and 63 accounts for the mantissa being read as a whole
        // number with its leading 1 in bit 63. For 44100 the exponent is 16398 and the mantissa
        // 0xac44 shifted up by 48; the scale is 2 to the power -48, which gives 44100 again.
        const auto magnitude = std::ldexp ((double) mantissa, exponent - 16383 - 63);
        return (b[0] & 0x80) != 0 ? -magnitude : magnitude;
    }

    struct AifcEncoding
    {
        const char* type;
        int bytesPerSample;   // 0: from the bit depth
        bool isFloat, bigEndian, isUnsigned;
    };

    // The first entry must stay big-endian signed integer, because readAiff uses it for plain
    // AIFF, which names no encoding. Each type needs four characters for isTag, so "raw " keeps
    // its space.
    const AifcEncoding aifcEncodings[] = {
        { "NONE", 0, false, true,  false }, { "twos", 0, false, true, false }, { "sowt", 0, false, false, false },
        { "in24", 3, false, true,  false }, { "in32", 4, false, true, false }, { "42ni", 4, false, false, false },
        { "raw ", 1, false, true,  true },
        { "fl32", 4, true,  true,  false }, { "FL32", 4, true,  true, false },
        { "fl64", 8, true,  true,  false }, { "FL64", 8, true,  true, false },
    };

    // Walks as readWav does, with big-endian sizes. The frame count comes from the COMM chunk, not
    // from the size of the audio.
    PcmHeader readAiff (juce::InputStream& in, int64 length)
    {
        uint8 form[12];
        if (! readAt (in, 0, form, 12) || ! isTag (form, "FORM"))
            return {};

        const auto isAifc = isTag (form + 8, "AIFC");
        if (! isAifc && ! isTag (form + 8, "AIFF"))
            return {};

        PcmLayout l;
        l.formatName = isAifc ? "AIFF-C" : "AIFF";
        const AifcEncoding* encoding = &aifcEncodings[0];
        bool haveCommon = false, haveSound = false;
        int64 dataBytes = 0, announced = 0;

        for (int64 pos = 12, count = 0, previousSize = 0; pos + 8 <= length && ! (haveCommon && haveSound); ++count)
        {
            uint8 head[8];
            if (! readChunkHeader (in, pos, (previousSize & 1) != 0, head))
                break;
            if (! isChunkId (head))
                return fault (l, notAChunk (pos));
            if (count == maxChunks)
                return fault (l, tooManyChunks());

            const auto size = be32 (head + 4);
            previousSize = size;
            const auto body = pos + 8;
            auto next = body + (int64) size + (size & 1);

            if (isTag (head, "COMM") && ! haveCommon)
            {
                uint8 comm[22];
                // Plain AIFF ends after the 10-byte sample rate; AIFF-C adds the four characters
                // of its encoding at offset 18.
                const auto needed = isAifc ? 22u : 18u;
                if (size < needed || ! readAt (in, body, comm, (int) needed))
                    return fault (l, "its COMM chunk is too short");

                l.numChannels = be16 (comm);
                announced = (int64) be32 (comm + 2);
                l.bitsPerSample = be16 (comm + 6);
                l.sampleRate = extendedToDouble (comm + 8);

                if (isAifc)
                {
                    // Cleared first, so a type missing from the table is refused instead of being
                    // read as the default.
                    encoding = nullptr;
                    for (const auto& e : aifcEncodings)
                        if (isTag (comm + 18, e.type))
                            encoding = &e;

                    if (encoding == nullptr)
                        return fault (l, "compressed AIFF-C data ('" + tagText (comm + 18) + "') is not supported");
                }
                haveCommon = true;
            }
            else if (isTag (head, "SSND"))
            {
                uint8 ssnd[8];
                if (size < 8 || ! readAt (in, body, ssnd, 8))
                    return fault (l, "its SSND chunk is too short");

                const auto offset = be32 (ssnd);
                // size is at least 8 here, so the unsigned subtraction cannot wrap.
                if (offset > size - 8)
                    return fault (l, "its SSND chunk's offset lies beyond its end");

                haveSound = true;
                // The audio follows the chunk's offset and block size fields, then skips offset
                // bytes. A size of 4008 with an offset of 0 leaves 4000 bytes.
                l.dataStart = body + 8 + offset;
                dataBytes = (int64) (size - 8 - offset);
            }

            pos = next;
        }

        if (! haveCommon)
            return fault (l, "it has no COMM chunk");

        // encoding is not null here: an unknown type has already returned from within the loop.
        l.isFloat = encoding->isFloat;
        l.bigEndian = encoding->bigEndian;
        l.isUnsigned = encoding->isUnsigned;
        // Rounds up to whole bytes where the encoding sets no size: 12 bits take 2 bytes, 20 bits
        // take 3.
        l.bytesPerSample = encoding->bytesPerSample > 0 ? encoding->bytesPerSample : (int) (l.bitsPerSample + 7) / 8;

        if (! l.isFloat && (l.bitsPerSample < 1 || l.bytesPerSample > 4 || l.bitsPerSample > (unsigned) l.bytesPerSample * 8))
            return fault (l, juce::String (l.bitsPerSample) + "-bit samples are not supported");

        // A file that announces no frames may leave out its SSND chunk, and passes as an empty
        // one.
        if (! haveSound && announced > 0)
            return fault (l, "it has no SSND chunk");

        PcmHeader h;
        h.recognised = true;
        setFrames (l, dataBytes, length, announced);
        h.layout = l;
        return h;
    }
}

PcmHeader readPcmHeader (juce::InputStream& in)
{
    const auto total = in.getTotalLength();
    // A stream that does not know its length reports a negative one. Half the maximum then stands
    // in for it, which leaves room to add chunk sizes to positions without overflow.
    const auto length = total >= 0 ? total : maxInt64 / 2;

    if (auto wav = readWav (in, length); wav.recognised)
        return wav;

    return readAiff (in, length);
}

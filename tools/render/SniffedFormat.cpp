#include "SniffedFormat.h"

#include <cstring>

namespace
{
    using juce::uint8;
    using Kind = SniffedFormat::Kind;

    const char* const supported = "; only WAV, AIFF, FLAC and Ogg Vorbis are supported";

    bool readAt (juce::InputStream& in, juce::int64 position, uint8* dest, int numBytes)
    {
        return in.setPosition (position) && in.read (dest, numBytes) == numBytes;
    }

    /** An MPEG audio frame header: the sync bits, a layer, a bit rate and a sample rate that exist. */
    bool isMpegFrame (const uint8* b)
    {
        return b[0] == 0xff && (b[1] & 0xe0) == 0xe0 && (b[1] & 0x06) != 0
               && (b[2] >> 4) != 0x0f && ((b[2] >> 2) & 0x03) != 0x03;
    }

    SniffedFormat afterId3 (juce::InputStream& in, const uint8* tag)
    {
        // The tag's size is "syncsafe": seven bits in each of four bytes, then an optional footer.
        const auto size = (juce::int64) ((tag[6] & 0x7f) << 21 | (tag[7] & 0x7f) << 14 | (tag[8] & 0x7f) << 7 | (tag[9] & 0x7f));
        const auto end = 10 + size + ((tag[5] & 0x10) != 0 ? 10 : 0);

        uint8 b[4] {};
        if (! readAt (in, end, b, 4))
            return { Kind::unsupported, "it holds an ID3 tag and no audio after it" };
        if (std::memcmp (b, "fLaC", 4) == 0)
            return { Kind::flac, {} };   // libFLAC skips the tag itself
        if (isMpegFrame (b))
            return { Kind::unsupported, juce::String ("it is an MP3 file") + supported };
        return {};
    }

    SniffedFormat oggCodec (juce::InputStream& in)
    {
        // The first page's header, its segment table, then the first packet names the codec.
        uint8 page[27] {};
        if (! readAt (in, 0, page, 27))
            return { Kind::oggVorbis, {} };

        uint8 packet[8] {};
        if (! readAt (in, 27 + page[26], packet, 8))
            return { Kind::oggVorbis, {} };   // too short to tell: the Vorbis reader explains

        struct Codec { const char* magic; int length; const char* name; };
        static const Codec codecs[] = {
            { "\x01vorbis", 7, nullptr }, { "OpusHead", 8, "Opus" }, { "\x7f" "FLAC", 5, "FLAC" },
            { "Speex   ", 8, "Speex" }, { "\x80theora", 7, "Theora video" },
        };

        for (const auto& c : codecs)
            if (std::memcmp (packet, c.magic, (size_t) c.length) == 0)
                return c.name == nullptr ? SniffedFormat { Kind::oggVorbis, {} }
                                         : SniffedFormat { Kind::unsupported, juce::String ("it is an Ogg ") + c.name
                                                                                  + " stream; only Vorbis is supported in Ogg" };

        return { Kind::unsupported, "its Ogg stream holds an unknown codec; only Vorbis is supported in Ogg" };
    }
}

SniffedFormat sniffFormat (juce::InputStream& in)
{
    uint8 b[10] {};
    if (! readAt (in, 0, b, 4))
        return {};

    if (std::memcmp (b, "fLaC", 4) == 0)
        return { Kind::flac, {} };
    if (std::memcmp (b, "OggS", 4) == 0)
        return oggCodec (in);
    if (std::memcmp (b, "ID3", 3) == 0 && readAt (in, 0, b, 10))
        return afterId3 (in, b);
    if (isMpegFrame (b))
        return { Kind::unsupported, juce::String ("it is an MP3 file") + supported };
    return {};
}

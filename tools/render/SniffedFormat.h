#pragma once

#include <juce_core/juce_core.h>

/** What a file that is neither WAV nor AIFF holds, judged by its first bytes. */
struct SniffedFormat
{
    enum class Kind { unknown, flac, oggVorbis, unsupported };

    Kind kind = Kind::unknown;
    /** For an unsupported kind: one line naming what it is (an MP3 file, an Ogg codec other than Vorbis). */
    juce::String description;
};

/** Looks past an ID3v2 tag for FLAC or MPEG audio, and into an Ogg stream's first packet for its codec. */
SniffedFormat sniffFormat (juce::InputStream&);

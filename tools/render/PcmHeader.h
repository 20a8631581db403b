#pragma once

#include <juce_core/juce_core.h>

/** Where and how an uncompressed WAV, RF64, AIFF or AIFF-C file keeps its samples. */
struct PcmLayout
{
    juce::String formatName;
    unsigned int numChannels = 0;
    double sampleRate = 0.0;
    /** As the header says: 12 and 20 bits arrive in 16- and 24-bit containers. */
    unsigned int bitsPerSample = 0;
    int bytesPerSample = 0;
    bool isFloat = false, bigEndian = false, isUnsigned = false;
    juce::int64 dataStart = 0;
    /** Frames the header announces, and frames the file really holds. */
    juce::int64 announcedFrames = 0, presentFrames = 0;

    juce::int64 frameBytes() const noexcept { return (juce::int64) numChannels * bytesPerSample; }
};

/** What a header read found: another kind of file, this kind with a fault
    (the layout then holds what was read before it), or a layout. */
struct PcmHeader
{
    bool recognised = false;
    juce::String error;
    /** Something read differently from what the header says, in one line (a data size of 0 taken to the file's end). */
    juce::String warning;
    PcmLayout layout;
};

/**
    Reads a WAV, RF64, AIFF or AIFF-C header from the stream's start, judging
    by the bytes alone. Sizes come from the header and are checked against
    the stream's length; nothing is allocated by what the header claims.
*/
PcmHeader readPcmHeader (juce::InputStream&);

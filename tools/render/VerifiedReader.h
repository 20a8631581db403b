#pragma once

#include "VerifiedInputStream.h"

#include <juce_audio_formats/juce_audio_formats.h>

/**
    A decoder reading from a VerifiedInputStream, whose reads fail once that
    stream has: JUCE's decoders would pad a cut or changed file with silence
    and report success.
*/
class VerifiedReader : public juce::AudioFormatReader
{
public:
    /** The decoder must own the stream. */
    VerifiedReader (std::unique_ptr<juce::AudioFormatReader> decoder, const VerifiedInputStream& source);

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

private:
    std::unique_ptr<juce::AudioFormatReader> decoder;
    const VerifiedInputStream& source;
};

/*
 * Pairs format and bit depth by extension; others get a null format and 0 bits.
 */
#include "OutputFormat.h"

OutputFormat outputFormatFor (const juce::File& output)
{
    if (output.hasFileExtension (".wav"))
        return { std::make_unique<juce::WavAudioFormat>(), 32 };

    if (output.hasFileExtension (".flac"))
        return { std::make_unique<juce::FlacAudioFormat>(), 24 };

    return {};
}

#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

/** The output file's format, chosen by its extension: .wav as 32-bit float,
    .flac as 24-bit integers (FLAC holds no floats). */
struct OutputFormat
{
    std::unique_ptr<juce::AudioFormat> format;
    int bitsPerSample = 0;
};

/** The format for an output path, or no format for an extension we do not write. */
OutputFormat outputFormatFor (const juce::File& output);

/*
 * Moves whole WAV files to and from float sample buffers in one call each, reporting failure
 * through the return value: an empty buffer or false.
 */
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace testing_support
{

/** The WAV file's samples; no channels when it cannot be read. */
inline juce::AudioBuffer<float> readWav (const juce::File& file, double* rate = nullptr)
{
    juce::AudioBuffer<float> result;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader;
    if (auto stream = file.createInputStream())
        reader.reset (wav.createReaderFor (stream.release(), true));

    if (reader != nullptr)
    {
        // Left untouched when the file cannot be read, so callers should initialise it.
        if (rate != nullptr)
            *rate = reader->sampleRate;
        result.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&result, 0, result.getNumSamples(), 0, true, true);
    }

    return result;
}

/** A stereo 32-bit float WAV file, replacing any file there. */
inline bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& signal, double rate)
{
    // A JUCE file output stream appends to an existing file, so old contents would otherwise stay
    // in front.
    file.deleteFile();
    auto stream = file.createOutputStream();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (stream != nullptr ? wav.createWriterFor (stream.get(), rate, 2, 32, {}, 0) : nullptr);
    if (writer == nullptr)
        return false;
    // The writer owns the stream only once created; until then the unique_ptr must keep it, so a
    // failure still frees it.
    stream.release();
    return writer->writeFromAudioSampleBuffer (signal, 0, signal.getNumSamples());
}

} // namespace testing_support

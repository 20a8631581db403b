#pragma once

#include "product/KT40AudioProcessor.h"
#include "product/ParameterIds.h"

#include <cmath>

namespace testing_support
{

/** A processor set up and driven the way a host drives it. */
struct Harness
{
    explicit Harness (double sampleRate = 48000.0, int numChannels = 2, int maxBlock = 512)
        : processor (std::make_unique<KT40AudioProcessor>())
    {
        const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);
        processor->setBusesLayout (layout);
        prepare (sampleRate, maxBlock);
    }

    void prepare (double sampleRate, int maxBlock = 512)
    {
        processor->setRateAndBufferSizeDetails (sampleRate, maxBlock);
        processor->prepareToPlay (sampleRate, maxBlock);
    }

    quillon::ZezAudioParameter& parameter (const juce::String& id)
    {
        return *processor->state.findParameter (id);
    }

    void set (const juce::String& id, float normalised) { parameter (id).setValue (normalised); }

    /** Processes a copy of the input in blocks of blockSize and returns it. */
    juce::AudioBuffer<float> process (const juce::AudioBuffer<float>& input, int blockSize)
    {
        juce::AudioBuffer<float> output (input);
        processInPlace (output, blockSize);
        return output;
    }

    void processInPlace (juce::AudioBuffer<float>& buffer, int blockSize)
    {
        juce::MidiBuffer midi;

        for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
        {
            const auto n = juce::jmin (blockSize, buffer.getNumSamples() - start);
            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, n);
            processor->processBlock (block, midi);
        }
    }

    std::unique_ptr<KT40AudioProcessor> processor;
};

inline juce::AudioBuffer<float> sine (double frequency, float amplitude, double sampleRate, int numSamples, int numChannels = 2)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (ch, i, amplitude * (float) std::sin (6.283185307179586 * frequency * i / sampleRate));
    return buffer;
}

inline juce::AudioBuffer<float> noise (int numSamples, float amplitude, int numChannels = 2, juce::int64 seed = 1)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (ch, i, amplitude * (random.nextFloat() * 2.0f - 1.0f));
    return buffer;
}

inline bool bitIdentical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;

    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        if (std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;

    return true;
}

inline double rms (const juce::AudioBuffer<float>& buffer, int channel, int start, int numSamples)
{
    return buffer.getRMSLevel (channel, start, numSamples);
}

} // namespace testing_support

/*
 * Runs the real processor without a host, and supplies test signals and measurements to go with
 * it. Construction fixes the channel layout and prepares the processor, after which audio is
 * passed through in blocks while the processor keeps its state from one call to the next. The
 * signal functions give the same samples for the same arguments, so results can be compared
 * between runs. The measuring functions only read the buffers they are given.
 */
#pragma once

#include "product/KT40AudioProcessor.h"
#include "product/ParameterIds.h"

#include <cmath>
#include <vector>

namespace testing_support
{

/** A processor set up and driven the way a host drives it. */
struct Harness
{
    // The layout is set before preparing, so that prepareToPlay sees the final channel count. Only
    // 1 selects mono; any other count gives stereo.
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
        // Stores rate and block size in the JUCE base class first, so that getSampleRate and
        // getBlockSize are already right inside prepareToPlay.
        processor->setRateAndBufferSizeDetails (sampleRate, maxBlock);
        processor->prepareToPlay (sampleRate, maxBlock);
    }

    // The id must exist, because the pointer is dereferenced without a check.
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

    // The last block may be shorter: 1000 samples in blocks of 512 run as 512 and 488. blockSize
    // must be positive, or the loop does not advance, and should not exceed the maximum given to
    // prepare.
    void processInPlace (juce::AudioBuffer<float>& buffer, int blockSize)
    {
        juce::MidiBuffer midi;

        for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
        {
            const auto n = juce::jmin (blockSize, buffer.getNumSamples() - start);
            // This constructor refers to the existing samples instead of copying them, so the
            // processor writes straight into the caller's buffer.
            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, n);
            processor->processBlock (block, midi);
        }
    }

    std::unique_ptr<KT40AudioProcessor> processor;
};

// Every channel gets the same samples, starting at phase 0. The phase is computed from the index
// each time, so no rounding error builds up over long signals.
inline juce::AudioBuffer<float> sine (double frequency, float amplitude, double sampleRate, int numSamples, int numChannels = 2)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (ch, i, amplitude * (float) std::sin (6.283185307179586 * frequency * i / sampleRate));
    return buffer;
}

// The channels take successive values from one generator and so differ from each other. Values lie
// between -amplitude and +amplitude.
inline juce::AudioBuffer<float> noise (int numSamples, float amplitude, int numChannels = 2, juce::int64 seed = 1)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (ch, i, amplitude * (random.nextFloat() * 2.0f - 1.0f));
    return buffer;
}

// Stricter than comparing values: 0.0 and -0.0 count as different, while NaNs with equal bits
// count as the same.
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

/** x low-passed at cutoff (a fraction of the rate) without delay: a symmetric windowed sinc. */
inline std::vector<double> lowPassedWithoutDelay (const float* x, int length, double cutoff)
{
    constexpr int half = 64;
    std::vector<double> kernel (2 * half + 1);
    for (int i = -half; i <= half; ++i)
    {
        // At i = 0 the quotient would be 0/0, so its limit is used: 0.5 for a cutoff of 0.25.
        const auto sinc = i == 0 ? 2.0 * cutoff : std::sin (juce::MathConstants<double>::twoPi * cutoff * i) / (juce::MathConstants<double>::pi * i);
        // A Blackman window: 1 in the middle (0.42 + 0.5 + 0.08) and 0 at both ends (0.42 - 0.5 +
        // 0.08).
        const auto window = 0.42 + 0.5 * std::cos (juce::MathConstants<double>::pi * i / half)
                          + 0.08 * std::cos (juce::MathConstants<double>::twoPi * i / half);
        kernel[(size_t) (i + half)] = sinc * window;
    }

    std::vector<double> y ((size_t) length);
    // The inner limits keep n - i between 0 and length - 1, so samples beyond the ends count as
    // zero. For n = 10 and length 1000, i runs from -64 to 10.
    for (int n = 0; n < length; ++n)
        for (int i = std::max (-half, n - length + 1); i <= std::min (half, n); ++i)
            y[(size_t) n] += kernel[(size_t) (i + half)] * x[n - i];
    return y;
}

/** Where the energy of x below a quarter of the rate is centred, in [from, to), relative to from. */
inline double bandEnergyCentre (const float* x, int length, int from, int to)
{
    // All of x is filtered before the range is cut out, so the range's edges are computed from
    // their real neighbours.
    const auto band = lowPassedWithoutDelay (x, length, 0.25);
    double energy = 0.0, moment = 0.0;
    for (int i = std::max (0, from); i < std::min (length, to); ++i)
    {
        const auto e = band[(size_t) i] * band[(size_t) i];
        energy += e;
        moment += (i - from) * e;
    }
    // The mean position weighted by energy: equal energy at from + 2 and from + 4 gives 3. A range
    // without energy gives 0/0, which is NaN.
    return moment / energy;
}

/** The index of the largest magnitude of x. */
inline int peakIndex (const float* x, int length)
{
    // The strict comparison below keeps the first of several equal peaks. An empty input gives 0.
    auto peakAt = 0;
    for (int i = 1; i < length; ++i)
        if (std::abs (x[i]) > std::abs (x[peakAt]))
            peakAt = i;
    return peakAt;
}

} // namespace testing_support

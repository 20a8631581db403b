#pragma once

#include <array>

/**
    A sixth-order 20 Hz high-pass: three identical second-order Butterworth
    sections (JUCE's makeHighPass coefficients) in series, one state per
    channel. Both channels run together in one SIMD register and the three
    sections in one pass over the block; the arithmetic and the end-of-block
    snapping of tiny states are those of juce::dsp::IIR::Filter, so the
    output is the same to the bit.
*/
class HighPassChain
{
public:
    static constexpr float cutoffHz = 20.0f;
    static constexpr int numSections = 3;

    /** Makes the coefficients and clears the filter states. Not on the audio thread. */
    void prepare (double sampleRate);

    /** In place over min(numChannels, 2) channels. Never allocates. */
    void process (float* const* channels, int numChannels, int numSamples) noexcept;

    void reset() noexcept;

    /** out = second (gains x first (in)), sample by sample, as first.process, a multiply by
        gains[k] and second.process would give it to the bit, with gains x first (in) left in
        between. The two chains (prepared for the same rate) share one register: second
        runs a few samples behind first. */
    static void processInSeries (HighPassChain& first, HighPassChain& second, const float* const* in, float* const* between,
                                 float* const* out, const float* gains, int numChannels, int numSamples) noexcept;

private:
    void snapAndCheck (bool outputFinite) noexcept;

    // b0, b1, b2, a1, a2 (a0 normalised to 1)
    std::array<float, 5> coefficients {};
    // Per section: the two transposed direct form II states, one lane per channel.
    alignas (16) float state1[numSections][4] {};
    alignas (16) float state2[numSections][4] {};
};

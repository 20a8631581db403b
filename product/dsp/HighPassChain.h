#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>

/** A sixth-order 20 Hz high-pass: three second-order Butterworth stages in
    series, each with one shared coefficient set and a filter per channel. */
class HighPassChain
{
public:
    static constexpr float cutoffHz = 20.0f;

    /** Makes the coefficients and clears the filter states. Not on the audio thread. */
    void prepare (double sampleRate);

    /** In place over min(numChannels, 2) channels. Never allocates. */
    void process (float* const* channels, int numChannels, int numSamples) noexcept;

private:
    using Stage = juce::dsp::ProcessorDuplicator<juce::dsp::IIR::Filter<float>,
                                                 juce::dsp::IIR::Coefficients<float>>;
    std::array<Stage, 3> stages;
};

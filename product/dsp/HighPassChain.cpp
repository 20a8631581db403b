#include "HighPassChain.h"
#include "Finite.h"

void HighPassChain::prepare (double sampleRate)
{
    const auto coefficients = juce::dsp::IIR::Coefficients<float>::makeHighPass (sampleRate, cutoffHz);

    for (auto& stage : stages)
    {
        *stage.state = *coefficients;
        stage.prepare ({ sampleRate, 4096, 2 });
    }
}

void HighPassChain::process (float* const* channels, int numChannels, int numSamples) noexcept
{
    juce::dsp::AudioBlock<float> block (channels, (size_t) juce::jmin (numChannels, 2), (size_t) numSamples);
    juce::dsp::ProcessContextReplacing<float> context (block);

    for (auto& stage : stages)
        stage.process (context);

    // A NaN or infinity would stay in the recursive states for good: start them afresh.
    if (! allFinite (channels, juce::jmin (numChannels, 2), numSamples))
        for (auto& stage : stages)
            stage.reset();
}

#include "ProcessorHarness.h"

#include "product/dsp/HighPassChain.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <limits>

namespace
{
    /** Three of JUCE's own IIR high-pass filters in series: what HighPassChain must equal. */
    struct JuceChain
    {
        using Stage = juce::dsp::ProcessorDuplicator<juce::dsp::IIR::Filter<float>, juce::dsp::IIR::Coefficients<float>>;
        Stage stages[3];

        explicit JuceChain (double rate)
        {
            for (auto& s : stages)
            {
                *s.state = *juce::dsp::IIR::Coefficients<float>::makeHighPass (rate, 20.0f);
                s.prepare ({ rate, 4096, 2 });
            }
        }

        void process (float* const* channels, int numChannels, int n)
        {
            juce::dsp::AudioBlock<float> block (channels, (size_t) numChannels, (size_t) n);
            for (auto& s : stages)
                s.process (juce::dsp::ProcessContextReplacing<float> (block));
        }
    };
}

TEST (HighPass, EqualsJuceFiltersToTheBitInAnyBlocks)
{
    for (const auto channels : { 1, 2 })
    {
        for (const auto rate : { 44100.0, 96000.0 })
        {
            // Noise, then a decay into silence so the end-of-block snapping of tiny states matters.
            auto a = testing_support::noise (20000, 0.5f, channels, 3);
            for (int ch = 0; ch < channels; ++ch)
                a.applyGainRamp (ch, 10000, 10000, 1.0f, 0.0f);
            auto b = a;

            HighPassChain ours;
            ours.prepare (rate);
            JuceChain theirs (rate);

            juce::Random sizes (11);
            for (int start = 0; start < a.getNumSamples();)
            {
                const auto n = juce::jmin (1 + sizes.nextInt (700), a.getNumSamples() - start);
                float* pa[2] = { a.getWritePointer (0, start), a.getWritePointer (channels - 1, start) };
                float* pb[2] = { b.getWritePointer (0, start), b.getWritePointer (channels - 1, start) };
                ours.process (pa, channels, n);
                theirs.process (pb, channels, n);
                start += n;
            }

            EXPECT_TRUE (testing_support::bitIdentical (a, b)) << channels << " channels at " << rate;
        }
    }
}

TEST (HighPass, RecoversAfterNonFiniteInput)
{
    for (const auto bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        HighPassChain chain;
        chain.prepare (48000.0);
        auto buffer = testing_support::noise (512, 0.5f);
        buffer.setSample (1, 200, bad);
        chain.process (buffer.getArrayOfWritePointers(), 2, 512);

        auto next = testing_support::noise (512, 0.5f, 2, 8);
        chain.process (next.getArrayOfWritePointers(), 2, 512);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                ASSERT_TRUE (std::isfinite (next.getSample (ch, i)));
    }
}

#include "ProcessorHarness.h"

#include "product/dsp/HighPassChain.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <cstring>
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

// Two chains run side by side with a gain between them give what running them one after
// the other gives, to the bit: in blocks shorter and longer than the chains' offset, in mono,
// and across a NaN that resets one chain and not the other.
TEST (HighPass, InSeriesEqualsOneAfterTheOther)
{
    for (const auto channels : { 2, 1 })
    {
        auto input = testing_support::noise (20000, 0.5f, 2, 9);
        for (int ch = 0; ch < 2; ++ch)
            input.applyGainRamp (ch, 10000, 10000, 1.0f, 0.0f);
        input.setSample (0, 7000, std::numeric_limits<float>::quiet_NaN());

        juce::AudioBuffer<float> gains (1, input.getNumSamples());
        for (int i = 0; i < gains.getNumSamples(); ++i)
            gains.setSample (0, i, 1.0f + 3.0f * (float) i / (float) gains.getNumSamples());

        HighPassChain first, second, firstAlone, secondAlone;
        for (auto* chain : { &first, &second, &firstAlone, &secondAlone })
            chain->prepare (44100.0);

        auto expected = input, expectedBetween = input;
        juce::AudioBuffer<float> actual (2, input.getNumSamples()), actualBetween (2, input.getNumSamples());
        actual.clear();
        expected.clear();

        juce::Random sizes (23);
        for (int start = 0; start < input.getNumSamples();)
        {
            const auto n = juce::jmin (sizes.nextBool() ? 1 + sizes.nextInt (4) : 1 + sizes.nextInt (700), input.getNumSamples() - start);

            float* mid[2] = { expectedBetween.getWritePointer (0, start), expectedBetween.getWritePointer (1, start) };
            firstAlone.process (mid, channels, n);
            for (int ch = 0; ch < 2; ++ch)
            {
                juce::FloatVectorOperations::multiply (mid[ch], gains.getReadPointer (0, start), n);
                expected.copyFrom (ch, start, mid[ch], n);
            }
            float* e[2] = { expected.getWritePointer (0, start), expected.getWritePointer (1, start) };
            secondAlone.process (e, channels, n);

            const float* in[2] = { input.getReadPointer (0, start), input.getReadPointer (channels - 1, start) };
            float* between[2] = { actualBetween.getWritePointer (0, start), actualBetween.getWritePointer (1, start) };
            float* out[2] = { actual.getWritePointer (0, start), actual.getWritePointer (1, start) };
            HighPassChain::processInSeries (first, second, in, between, out, gains.getReadPointer (0, start), channels, n);
            start += n;
        }

        const auto bytes = sizeof (float) * (size_t) input.getNumSamples();
        for (int ch = 0; ch < channels; ++ch)
        {
            EXPECT_EQ (std::memcmp (actual.getReadPointer (ch), expected.getReadPointer (ch), bytes), 0) << channels << " channels";
            EXPECT_EQ (std::memcmp (actualBetween.getReadPointer (ch), expectedBetween.getReadPointer (ch), bytes), 0) << channels << " channels";
        }
    }
}

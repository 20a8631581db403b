#include "ProcessorHarness.h"

#include "product/dsp/StereoOversampler.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

// Our two-channel oversampler against JUCE's own: the same numbers, in any blocks, in
// stereo and in mono, before and after a reset. (A stream that turns from mono to stereo
// differs: in mono JUCE's second down stage still filters the right channel's stale data,
// while ours leaves the right channel's filters alone.)
TEST (Oversampler, EqualsJucesOversamplingToTheBit)
{
    constexpr int maxBlock = 700;

    for (const auto channels : { 2, 1 })
    {
        juce::dsp::Oversampling<float> theirs (2, 2, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
        theirs.initProcessing (maxBlock);
        StereoOversampler ours (maxBlock);

        // Noise, then a decay into silence so that the end-of-block snapping of tiny states matters.
        auto input = testing_support::noise (30000, 0.7f, 2, 5);
        for (int ch = 0; ch < 2; ++ch)
            input.applyGainRamp (ch, 15000, 10000, 1.0f, 0.0f);
        auto expected = input, actual = input;

        juce::Random sizes (17);
        auto differingUp = 0;
        for (int start = 0, block = 0; start < input.getNumSamples(); ++block)
        {
            const auto n = juce::jmin (1 + sizes.nextInt (maxBlock), input.getNumSamples() - start);
            if (block == 20)
            {
                theirs.reset();
                ours.reset();
            }

            float* e[2] = { expected.getWritePointer (0, start), expected.getWritePointer (1, start) };
            juce::dsp::AudioBlock<float> theirBlock (e, (size_t) channels, (size_t) n);
            auto up = theirs.processSamplesUp (theirBlock);

            auto* frames = ours.processUp (actual.getReadPointer (0, start), channels == 2 ? actual.getReadPointer (1, start) : nullptr, n);
            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < 4 * n; ++i)
                {
                    differingUp += frames[2 * i + ch] != up.getSample (ch, i) ? 1 : 0;
                    // Shape the oversampled signal a little, so that the down stages see new data.
                    frames[2 * i + ch] *= 0.9f;
                    up.setSample (ch, i, up.getSample (ch, i) * 0.9f);
                }

            theirs.processSamplesDown (theirBlock);
            ours.processDown (actual.getWritePointer (0, start), channels == 2 ? actual.getWritePointer (1, start) : nullptr, n);
            start += n;
        }

        EXPECT_EQ (differingUp, 0) << channels << " channels";
        EXPECT_TRUE (testing_support::bitIdentical (expected, actual)) << channels << " channels";
    }
}

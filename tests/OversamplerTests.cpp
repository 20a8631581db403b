#include "ProcessorHarness.h"

#include "product/dsp/StereoOversampler.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <vector>

// Our two-channel oversampler against JUCE's own with integer latency: the same numbers, in any blocks, in
// stereo and in mono, before and after a reset. (A stream that turns from mono to stereo
// differs: in mono JUCE's second down stage still filters the right channel's stale data,
// while ours leaves the right channel's filters alone.)
TEST (Oversampler, EqualsJucesOversamplingToTheBit)
{
    constexpr int maxBlock = 700;

    for (const auto channels : { 2, 1 })
    {
        juce::dsp::Oversampling<float> theirs (2, 2, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, true);
        theirs.initProcessing (maxBlock);
        StereoOversampler ours (maxBlock);
        EXPECT_EQ ((float) ours.getLatencySamples(), theirs.getLatencyInSamples());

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

// Hosts align a track by the latency in whole samples: a click must come out exactly that
// late, its largest sample there and its energy in the audio band centred there. The
// filters alone put the peak at 5 samples but centre the energy near 4.8.
TEST (Oversampler, AClickLeavesAsLateAsTheLatencyAndCentredThere)
{
    constexpr int length = 1024, clickAt = 100;
    StereoOversampler oversampler (length);
    const auto latency = oversampler.getLatencySamples();
    EXPECT_EQ (latency, 6);

    for (const auto channels : { 2, 1 })
    {
        oversampler.reset();
        std::vector<float> left (length), right (length);
        left[clickAt] = right[clickAt] = 0.5f;
        oversampler.processUp (left.data(), channels == 2 ? right.data() : nullptr, length);
        oversampler.processDown (left.data(), channels == 2 ? right.data() : nullptr, length);

        EXPECT_EQ (testing_support::peakIndex (left.data(), length) - clickAt, latency) << channels << " channels";
        const auto arrival = clickAt + latency;
        EXPECT_NEAR (testing_support::bandEnergyCentre (left.data(), length, arrival - 16, arrival + 17) - 16.0, 0.0, 0.1)
            << channels << " channels";
    }
}

/*
 * Drives single plug-in instances through a FakeHost and checks what passes between them: latency
 * reports, the accepted stem formats and the program list. The Instance helper runs effectInit in
 * its constructor, so its tests start from an initialised effect. The format test builds its
 * effect by hand, because Instance gives input and output the same format.
 */
#include "FakeHost.h"
#include "plugin/aax/ResultCodes.h"
#include "product/KT40AudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace aax_testing;

TEST (AaxInstance, LatencyReachesTheHost)
{
    // The first three rows equal a hundredth of the rate plus five samples, as in 441 + 5 = 446.
    // At 500000 that would be 5005, but 4102 is expected, so the latency does not keep growing
    // with the rate.
    const struct { double sampleRate; int latency; } cases[] {
        { 44100.0, 446 }, { 48000.0, 485 }, { 96000.0, 965 }, { 500000.0, 4102 },
    };

    for (const auto& c : cases)
    {
        Instance instance (c.sampleRate);
        ASSERT_EQ (instance.initResult, Result::success);
        ASSERT_FALSE (instance.host.latencies.empty());
        // Only the last report counts; earlier ones during initialisation may differ.
        EXPECT_EQ (instance.host.latencies.back(), c.latency) << c.sampleRate;
    }
}

TEST (AaxInstance, HostIsToldWhenTheLatencyChanges)
{
    Instance instance (48000.0);
    // Initialisation has already reported a latency, so only a growing count proves that a new
    // report was sent.
    const auto told = instance.host.latencies.size();

    // The processor prepares again at a new rate, whoever asks it to.
    instance.effect.getProcessor().prepareToPlay (96000.0, EffectParameters::maxBlockSize);
    ASSERT_GT (instance.host.latencies.size(), told);
    EXPECT_EQ (instance.host.latencies.back(), 965);

    instance.effect.getProcessor().prepareToPlay (500000.0, EffectParameters::maxBlockSize);
    EXPECT_EQ (instance.host.latencies.back(), 4102);
}

TEST (AaxInstance, MonoAndStereoInstancesOnly)
{
    using namespace StemFormats;
    // Matching formats are not enough: 5.1 into 5.1 is refused just like mono into stereo.
    const struct { StemFormat in, out; std::int32_t result; } cases[] {
        { mono, mono, Result::success },
        { stereo, stereo, Result::success },
        { mono, stereo, Result::unimplemented },
        { stereo, mono, Result::unimplemented },
        { fivePointOne, fivePointOne, Result::unimplemented },
    };

    for (const auto& c : cases)
    {
        FakeHost host;
        host.input = c.in;
        host.output = c.out;
        EffectParameters effect (host);
        EXPECT_EQ (effect.effectInit(), c.result) << std::hex << c.in << " -> " << c.out;

        if (c.result == Result::success)
        {
            EXPECT_EQ (effect.getProcessor().getTotalNumInputChannels(), stemChannelCount (c.in));

            juce::AudioBuffer<float> block (stemChannelCount (c.in), 256);
            // A new AudioBuffer holds undefined samples, so it is cleared before the single
            // impulse is set.
            block.clear();
            block.setSample (0, 0, 1.0f);
            effect.process (block.getArrayOfWritePointers(), block.getNumChannels(), block.getNumSamples());
            // Asks only that the peak over the channels is finite, not what the output sounds
            // like.
            EXPECT_TRUE (std::isfinite (block.getMagnitude (0, 256)));
        }
    }
}

TEST (AaxInstance, ProgramsAreInitAndTheFactoryPresets)
{
    Instance instance;
    auto& effect = instance.effect;
    auto& state = dynamic_cast<KT40AudioProcessor&> (effect.getProcessor()).state;

    // Program 0 is "Init", which leaves indices 1 to 3 for the factory presets.
    EXPECT_EQ (effect.getNumPrograms(), 4);
    EXPECT_EQ (effect.getCurrentProgram(), 0);
    EXPECT_EQ (effect.getProgramName (0), "Init");
    EXPECT_EQ (effect.getProgramName (3), "Vocal Compression");

    effect.setCurrentProgram (2);
    EXPECT_EQ (effect.getCurrentProgram(), 2);
    EXPECT_EQ (state.getPresetName(), "Saturated Compression");

    // Index 7 lies outside 0 to 3 and must be ignored, as must the renaming, so program 2 keeps
    // its place and its name.
    effect.setCurrentProgram (7);
    effect.changeProgramName (2, "Renamed");
    EXPECT_EQ (effect.getCurrentProgram(), 2);
    EXPECT_EQ (effect.getProgramName (2), "Saturated Compression");

    EXPECT_EQ (effect.getTailLengthSeconds(), 0.0);
}

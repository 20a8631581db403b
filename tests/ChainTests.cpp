#include "ProcessorHarness.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{
    constexpr double rate = 48000.0;
}

TEST (Chain, BypassPassesAudioBitForBit)
{
    Harness h;
    h.set ("input", 0.9f);
    h.set ("makeup", 0.5f);
    h.set ("bypass", 1.0f);

    const auto in = noise (4096, 0.8f);
    EXPECT_TRUE (bitIdentical (h.process (in, 512), in));
}

TEST (Chain, BypassFreezesTheChainWhereItStood)
{
    const auto first = noise (3000, 0.5f, 2, 1);
    const auto second = noise (3000, 0.5f, 2, 2);

    Harness straight, bypassedInBetween;
    for (auto* h : { &straight, &bypassedInBetween })
        h->set ("input", 1.0f); // a ramp in progress across the bypass

    straight.process (first, 256);
    const auto expected = straight.process (second, 256);

    bypassedInBetween.process (first, 256);
    bypassedInBetween.set ("bypass", 1.0f);
    bypassedInBetween.process (noise (5000, 0.9f, 2, 3), 256);
    bypassedInBetween.set ("bypass", 0.0f);

    EXPECT_TRUE (bitIdentical (bypassedInBetween.process (second, 256), expected));
}

TEST (Chain, RemovesSubsonicContentAndPassesTheAudioBand)
{
    struct Case { double frequency; double minGainDb, maxGainDb; };
    const Case cases[] = {
        { 5.0,    -200.0, -60.0 },  // six poles at 20 Hz: about -72 dB two octaves down
        { 20.0,   -9.2,   -8.9 },   // three stages, each -3 dB at the cutoff
        { 1000.0, -0.01,  0.01 },
    };

    for (const auto& c : cases)
    {
        Harness h;
        const auto n = (int) rate * 4;
        const auto in = sine (c.frequency, 0.25f, rate, n);
        const auto out = h.process (in, 512);

        const auto tail = (int) rate; // the last second, after the filters settled
        const auto gainDb = juce::Decibels::gainToDecibels (rms (out, 0, n - tail, tail) / rms (in, 0, n - tail, tail), -200.0);
        EXPECT_GE (gainDb, c.minGainDb) << c.frequency << " Hz";
        EXPECT_LE (gainDb, c.maxGainDb) << c.frequency << " Hz";
    }
}

TEST (Chain, InputGainRampsLinearlyOver20msAndMakeupActsAtOnce)
{
    const auto in = sine (997.0, 0.01f, rate, 4000);
    const auto split = 1000;

    Harness reference;
    const auto ref = reference.process (in, 250);

    Harness h;
    auto out = in;
    juce::AudioBuffer<float> head (out.getArrayOfWritePointers(), 2, 0, split);
    juce::AudioBuffer<float> tail (out.getArrayOfWritePointers(), 2, split, out.getNumSamples() - split);
    h.processInPlace (head, 250);
    h.set ("input", 1.0f);  // +24 dB
    h.set ("makeup", 0.25f); // +6 dB, no ramp
    h.processInPlace (tail, 250);

    const auto latency = h.processor->getLatencySamples();
    const auto target = std::pow (10.0, 24.0 / 20.0);
    const auto makeup = std::pow (10.0, 6.0 / 20.0);
    const auto rampSteps = 960; // 20 ms at 48 kHz

    for (int k = 0; k < out.getNumSamples() - split - latency; ++k)
    {
        const auto i = split + latency + k;
        const auto inputGain = 1.0 + (target - 1.0) * std::min (k + 1, rampSteps) / rampSteps;
        const auto expected = ref.getSample (0, i) * inputGain * makeup;
        ASSERT_NEAR (out.getSample (0, i), expected, 1.0e-5) << "sample " << k << " after the change";
    }

    EXPECT_TRUE (bitIdentical (juce::AudioBuffer<float> (out.getArrayOfWritePointers(), 2, 0, split),
                               juce::AudioBuffer<float> (const_cast<float**> (ref.getArrayOfReadPointers()), 2, 0, split)));
}

TEST (Chain, MonoMatchesTheLeftOfAnIdenticalStereoPair)
{
    const auto stereoIn = noise (6000, 0.7f, 2, 5);
    juce::AudioBuffer<float> dualMono (2, 6000), monoIn (1, 6000);
    for (int ch = 0; ch < 2; ++ch)
        dualMono.copyFrom (ch, 0, stereoIn, 0, 0, 6000);
    monoIn.copyFrom (0, 0, stereoIn, 0, 0, 6000);

    Harness stereo (rate, 2), mono (rate, 1);
    for (auto* h : { &stereo, &mono })
    {
        h->set ("input", 0.8f);
        h->set ("thresh", 0.5f);
    }

    const auto s = stereo.process (dualMono, 512);
    const auto m = mono.process (monoIn, 512);

    ASSERT_EQ (m.getNumChannels(), 1);
    EXPECT_EQ (std::memcmp (m.getReadPointer (0), s.getReadPointer (0), sizeof (float) * 6000), 0);
}

TEST (Chain, SpareParametersChangeNothing)
{
    const auto in = noise (8000, 0.9f);
    Harness plain, spares;
    spares.set ("spare1", 0.3f);
    spares.set ("spare2", 1.0f);
    spares.set ("spare3", 0.0f);
    EXPECT_TRUE (bitIdentical (spares.process (in, 512), plain.process (in, 512)));
}

TEST (Chain, OutputDoesNotDependOnTheBlockSize)
{
    const auto in = noise (40000, 0.9f, 2, 9);

    auto render = [&] (int blockSize)
    {
        Harness h (rate, 2, blockSize);
        h.set ("input", 0.75f);
        h.set ("makeup", 0.2f);
        h.set ("thresh", 0.4f);
        return h.process (in, blockSize);
    };

    const auto reference = render (512);
    for (auto blockSize : { 1, 7, 64, 4096, 16384, 16385, 40000 })
        EXPECT_TRUE (bitIdentical (render (blockSize), reference)) << "block size " << blockSize;
}

TEST (Chain, EmptyAndChannelessBlocksAreHarmless)
{
    Harness h;
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> empty (2, 0), noChannels (0, 64);
    h.processor->processBlock (empty, midi);
    h.processor->processBlock (noChannels, midi);

    const auto in = noise (512, 0.5f);
    Harness fresh;
    EXPECT_TRUE (bitIdentical (h.process (in, 512), fresh.process (in, 512)));
}

TEST (Chain, AcceptsOnlyMatchingMonoOrStereoLayouts)
{
    Harness h;
    using Set = juce::AudioChannelSet;
    struct Case { Set in, out; bool accepted; };
    const Case cases[] = {
        { Set::mono(),   Set::mono(),   true },
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(),   Set::stereo(), false },
        { Set::stereo(), Set::mono(),   false },
        { Set::create5point1(), Set::create5point1(), false },
    };

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (h.processor->checkBusesLayoutSupported (layout), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

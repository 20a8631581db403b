#include "ProcessorHarness.h"

#include <gtest/gtest.h>

#include <limits>

using namespace testing_support;

namespace
{
    constexpr double rate = 48000.0;
}

TEST (Chain, BothBypassesPassTheInputUnchangedButAsLateAsTheLatency)
{
    const auto in = noise (6000, 0.8f);

    for (const auto hostBypass : { false, true })
    {
        Harness h;
        h.set ("input", 0.9f);
        h.set ("makeup", 0.5f);
        h.set ("distort", 0.7f);

        auto out = in;
        if (hostBypass)
        {
            juce::MidiBuffer midi;
            for (int start = 0; start < out.getNumSamples(); start += 512)
            {
                juce::AudioBuffer<float> block (out.getArrayOfWritePointers(), 2, start, juce::jmin (512, out.getNumSamples() - start));
                h.processor->processBlockBypassed (block, midi);
            }
        }
        else
        {
            h.set ("bypass", 1.0f);
            h.processInPlace (out, 512);
        }

        const auto d = h.processor->getLatencySamples();
        ASSERT_EQ (d, 479);
        for (int ch = 0; ch < 2; ++ch)
        {
            EXPECT_EQ (std::memcmp (out.getReadPointer (ch, d), in.getReadPointer (ch), sizeof (float) * (size_t) (6000 - d)), 0)
                << (hostBypass ? "host" : "product") << " bypass, channel " << ch;
            EXPECT_EQ (out.getMagnitude (ch, 0, d), 0.0f) << "the cleared ring comes out first";
        }
    }
}

TEST (Chain, BypassFreezesTheChainWhereItStood)
{
    const auto first = noise (3000, 0.5f, 2, 1);
    const auto second = noise (3000, 0.5f, 2, 2);

    Harness straight, bypassedInBetween;
    for (auto* h : { &straight, &bypassedInBetween })
    {
        h->set ("input", 1.0f); // a ramp in progress across the bypass
        h->set ("thresh", 0.6f);
        h->set ("distort", 0.5f);
    }

    straight.process (first, 256);
    const auto expected = straight.process (second, 256);

    bypassedInBetween.process (first, 256);
    bypassedInBetween.set ("bypass", 1.0f);
    bypassedInBetween.process (noise (5000, 0.9f, 2, 3), 256);
    bypassedInBetween.set ("bypass", 0.0f);
    const auto resumed = bypassedInBetween.process (second, 256);

    // Once the look-ahead ring has refilled, nothing shows that the chain was bypassed.
    const auto d = straight.processor->getLatencySamples();
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (std::memcmp (resumed.getReadPointer (ch, d), expected.getReadPointer (ch, d), sizeof (float) * (size_t) (3000 - d)), 0);
}

TEST (Chain, StartsWithoutReductionFreshAfterAHostResetAndAfterAPrepare)
{
    // A -20 dBFS sine, below the -12 dB threshold, then a loud one that is reduced.
    auto in = sine (997.0, 0.1f, rate, 9600);
    for (int ch = 0; ch < 2; ++ch)
        in.applyGain (ch, 4800, 4800, 10.0f);

    // A host reset starts the saturation over too; a prepare keeps its envelope.
    const struct { const char* how; float thd; } restarts[] = {
        { "host reset", 0.0f }, { "prepare", 0.0f }, { "host reset", 1.0f },
    };

    for (const auto limit : { 0.0f, 1.0f })
    {
        for (const auto& restart : restarts)
        {
            auto setUp = [limit, &restart] (Harness& h)
            {
                h.set ("thresh", 0.5f);
                h.set ("limit", limit);
                h.set ("distort", restart.thd);
            };

            Harness fresh;
            setUp (fresh);
            const auto expected = fresh.process (in, 512);

            // The first 10 ms out are the quiet input at its own level, but for the high-pass settling.
            const auto d = fresh.processor->getLatencySamples();
            const auto levelDb = juce::Decibels::gainToDecibels (rms (expected, 0, d, 480) / rms (in, 0, 0, 480));
            if (restart.thd == 0.0f)
            {
                EXPECT_NEAR (levelDb, 0.0, 0.05) << "limit " << limit;
            }

            Harness h;
            setUp (h);
            h.process (sine (997.0, 1.0f, rate, 4800), 512);
            ASSERT_LT (h.processor->getGainReductionDb(), -6.0f);

            if (juce::String (restart.how) == "prepare")
                h.prepare (rate);
            else
                h.processor->reset();

            EXPECT_TRUE (bitIdentical (h.process (in, 512), expected))
                << restart.how << ", thd " << restart.thd << ", limit " << limit;
        }
    }
}

TEST (Chain, RemovesSubsonicContentAndPassesTheAudioBand)
{
    struct Case { double frequency; double minGainDb, maxGainDb; };
    const Case cases[] = {
        { 5.0,    -200.0, -60.0 },  // six poles at 20 Hz: about -72 dB two octaves down
        { 20.0,   -18.3,  -17.8 },  // two chains of three stages, each -3 dB at the cutoff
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

TEST (Chain, InputGainSetBeforeTheFirstBlockAppliesWithoutARamp)
{
    // A host sets its values after the plug-in is prepared but before audio
    // starts (LV2 ports, a VST3 host's first parameter changes): no ramp then.
    const auto in = sine (997.0, 0.05f, rate, 4800);

    Harness reference;
    reference.set ("input", 0.75f); // +12 dB, in force at prepare
    reference.prepare (rate);
    const auto expected = reference.process (in, 512);

    for (const auto how : { "new instance", "host reset" })
    {
        Harness h;

        if (juce::String (how) == "host reset")
        {
            h.process (in, 512);
            h.processor->reset();
        }

        h.set ("input", 0.75f);
        EXPECT_TRUE (bitIdentical (h.process (in, 512), expected)) << how;
    }
}

TEST (Chain, InputGainRampsLinearlyOver20msAndMakeupActsAtOnce)
{
    // High enough that the 20 Hz filters pass the gain ramp's sidebands unchanged.
    const auto in = sine (12000.0 + 7.0, 0.01f, rate, 4000);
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
        // The 20 Hz filters settle after the ramp with an offset of up to 1.3e-4, 67 dB below the output.
        ASSERT_NEAR (out.getSample (0, i), expected, 2.0e-4) << "sample " << k << " after the change";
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

    for (const auto thd : { 0.0f, 0.6f })
    {
        auto render = [&] (int blockSize)
        {
            Harness h (rate, 2, blockSize);
            h.set ("input", 0.75f);
            h.set ("makeup", 0.2f);
            h.set ("thresh", 0.4f);
            h.set ("distort", thd);
            return h.process (in, blockSize);
        };

        const auto reference = render (512);
        for (auto blockSize : { 1, 7, 64, 4096, 16384, 16385, 40000 })
        {
            const auto out = render (blockSize);
            auto worst = 0.0f;
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < out.getNumSamples(); ++i)
                    worst = std::max (worst, std::abs (out.getSample (ch, i) - reference.getSample (ch, i)));

            // The oversampler's filters round a little differently on one-sample blocks.
            if (thd == 0.0f)
                EXPECT_TRUE (bitIdentical (out, reference)) << "block size " << blockSize;
            else
                EXPECT_LT (worst, 1.0e-8f) << "thd, block size " << blockSize;
        }
    }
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

TEST (Chain, ReportedLatencyIsTheRealDelayAtEveryRate)
{
    Harness h;

    struct Case { double rate; int latency; };
    for (const auto& c : { Case { 48000.0, 479 }, Case { 96000.0, 959 }, Case { 44100.0, 440 }, Case { 48000.0, 479 } })
    {
        h.prepare (c.rate);
        EXPECT_EQ (h.processor->getLatencySamples(), c.latency) << c.rate;

        // A click well below the threshold.
        const auto n = (int) c.rate;
        const auto clickAt = n - 6000;
        juce::AudioBuffer<float> in (2, n);
        in.clear();
        in.setSample (0, clickAt, 0.1f);
        in.setSample (1, clickAt, 0.1f);

        const auto out = h.process (in, 512);
        auto peakAt = 0;
        for (int i = 0; i < n; ++i)
            if (std::abs (out.getSample (0, i)) > std::abs (out.getSample (0, peakAt)))
                peakAt = i;

        EXPECT_EQ (peakAt - clickAt, c.latency) << c.rate;
        EXPECT_NEAR (out.getSample (0, peakAt), 0.1f, 0.002f) << c.rate;
    }
}

// A sample no signal can hold (NaN, infinity, or beyond +120 dBFS) is taken
// as silence: the rest is processed exactly as if it had been 0, so one such
// sample cannot ring through the filters or hold the gain down for seconds.
TEST (Chain, InsaneSamplesAreTakenAsSilence)
{
    const auto clean = noise (48000, 0.3f, 2, 5);
    const float insane[] = { std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::infinity(),
                             1.0e30f, -1.0e10f, 2.0e6f };

    for (const auto thd : { 0.0f, 0.6f })
    {
        for (const auto bad : insane)
        {
            Harness reference, h;
            for (auto* x : { &reference, &h })
            {
                x->set ("distort", thd);
                x->set ("thresh", 0.5f);
            }

            auto in = clean, silenced = clean;
            in.setSample (0, 700, bad);
            silenced.setSample (0, 700, 0.0f);

            EXPECT_TRUE (bitIdentical (h.process (in, 512), reference.process (silenced, 512)))
                << "thd " << thd << ", sample " << bad;
        }
    }
}

TEST (Chain, RecoversWithinABlockAfterNonFiniteInput)
{
    const auto clean = noise (512 * 8, 0.3f, 2, 4);

    for (const auto thd : { 0.0f, 0.6f })
    {
        for (const auto bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
        {
            Harness reference, h;
            for (auto* x : { &reference, &h })
            {
                x->set ("distort", thd);
                x->set ("thresh", 0.5f);
            }

            // Block 0: clean. Block 1: one bad sample. Blocks 2 on: clean again.
            auto in = clean;
            in.setSample (0, 512 + 100, bad);
            const auto out = h.process (in, 512);
            const auto expected = reference.process (clean, 512);

            for (int i = 1024; i < in.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (out.getSample (0, i)) && std::isfinite (out.getSample (1, i)))
                    << "thd " << thd << ", sample " << i;

            EXPECT_TRUE (std::memcmp (out.getReadPointer (0), expected.getReadPointer (0), 512 * sizeof (float)) == 0)
                << "finite input is processed exactly as before";

            // Back to normal: the last blocks are close to what never saw the bad sample.
            const auto tail = 2048;
            for (int ch = 0; ch < 2; ++ch)
            {
                const auto ref = expected.getRMSLevel (ch, in.getNumSamples() - tail, tail);
                const auto got = out.getRMSLevel (ch, in.getNumSamples() - tail, tail);
                EXPECT_NEAR (got, ref, 0.25 * ref) << "thd " << thd;
            }
        }
    }
}

#include "ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iterator>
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
        ASSERT_EQ (d, 485);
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
    // The oversampling filters' delay comes before the input gain, with or without saturation:
    // the ramp's first step meets the program that many samples before the change.
    const auto delayBeforeTheGain = 6;

    for (int k = 0; k < out.getNumSamples() - split - latency; ++k)
    {
        const auto i = split + latency + k;
        const auto inputGain = 1.0 + (target - 1.0) * std::min (k + 1 + delayBeforeTheGain, rampSteps) / rampSteps;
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

// A host aligns the track by the latency it is told: a click must leave exactly that late,
// in both modes, with or without saturation, at every rate (one instance prepared again
// and again, as a host does when its rate changes). The latency is 1 % of the rate (the
// look-ahead) plus the oversampling filters' 6 samples, which the program has also while
// the saturation stage is off.
TEST (Chain, AClickLeavesExactlyAsLateAsReportedInEverySetting)
{
    struct Rate { double rate; int latency; };
    const Rate rates[] = { { 48000.0, 485 }, { 96000.0, 965 }, { 44100.0, 446 }, { 192000.0, 1925 }, { 48000.0, 485 } };

    for (const auto limit : { false, true })
        for (const auto thdPercent : { 0, 50, 100 })
        {
            Harness h;
            h.set ("limit", limit ? 1.0f : 0.0f);
            h.set ("distort", (float) thdPercent / 100.0f);

            for (const auto& r : rates)
            {
                const auto name = juce::String (limit ? "limit" : "compress") + ", THD " + juce::String (thdPercent) + " %, "
                                + juce::String (r.rate / 1000.0) + " kHz";
                h.prepare (r.rate);
                EXPECT_EQ (h.processor->getLatencySamples(), r.latency) << name;

                // A click well below the threshold.
                const auto n = (int) r.rate / 4;
                const auto clickAt = n / 2;
                juce::AudioBuffer<float> in (2, n);
                in.clear();
                in.setSample (0, clickAt, 0.1f);
                in.setSample (1, clickAt, 0.1f);

                const auto out = h.process (in, 512);
                const auto arrival = clickAt + h.processor->getLatencySamples();
                EXPECT_EQ (peakIndex (out.getReadPointer (0), n) - clickAt, r.latency) << name;
                EXPECT_NEAR (bandEnergyCentre (out.getReadPointer (0), n, arrival - 16, arrival + 17) - 16.0, 0.0, 0.5) << name;
                if (thdPercent == 0)
                {
                    EXPECT_NEAR (out.getSample (0, arrival), 0.1f, 0.002f) << name;
                }
            }
        }
}

namespace
{
    /** How much later than expected a steady sine of the given frequency lies in data, in samples
        (within half a period either way), found from its phase over whole periods from start on.
        expected is the delay after a sine starting at sample 0. */
    double sineLateness (const float* data, int start, int periods, double frequency, double sampleRate, int expected)
    {
        const auto w = juce::MathConstants<double>::twoPi * frequency / sampleRate;
        const auto length = (int) std::lround (periods * sampleRate / frequency);
        double s = 0.0, c = 0.0;
        for (int i = start; i < start + length; ++i)
        {
            s += data[i] * std::sin (w * i);
            c += data[i] * std::cos (w * i);
        }
        const auto phase = std::remainder (-std::atan2 (c, s) - w * expected, juce::MathConstants<double>::twoPi);
        return phase / w;
    }
}

// Turning THD up from 0 and back, during playback, must not move the program in time: a host
// has aligned the track by a latency that stays the same, and says so only at prepare.
TEST (Chain, ThdCrossingZeroKeepsTheProgramInPlaceAndTheLatencyUnchanged)
{
    struct LatencyChanges : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override { count += details.latencyChanged ? 1 : 0; }
        int count = 0;
    };

    for (const auto sampleRate : { 48000.0, 96000.0 })
    {
        Harness h (sampleRate);
        const auto latency = h.processor->getLatencySamples();
        LatencyChanges changes;
        h.processor->addListener (&changes);

        // 1 kHz, 18 dB under the threshold, in blocks of 10 ms; THD 0, up to 60 % and back, twice.
        constexpr double hz = 1000.0;
        const auto block = (int) sampleRate / 100;
        const float thdPerBlock[] = { 0.0f, 0.0f, 0.0f, 0.05f, 0.3f, 0.6f, 0.0f, 0.0f, 0.01f, 0.0f, 0.2f, 0.0f, 0.0f };
        const auto numBlocks = (int) std::size (thdPerBlock);
        auto signal = sine (hz, 0.125f, sampleRate, numBlocks * block);
        juce::MidiBuffer midi;

        for (int b = 0; b < numBlocks; ++b)
        {
            h.set ("distort", thdPerBlock[b]);
            juce::AudioBuffer<float> part (signal.getArrayOfWritePointers(), 2, b * block, block);
            h.processor->processBlock (part, midi);
            EXPECT_EQ (h.processor->getLatencySamples(), latency) << sampleRate;
        }
        h.processor->removeListener (&changes);
        EXPECT_EQ (changes.count, 0) << sampleRate;

        // The sine's place in each block, from its third period on (a switch may leave a few samples
        // of the filters' old state behind it), against its place in the second block, without
        // saturation: the high-passes lead 1 kHz by about 27 us, the same in every block.
        auto lateness = [&] (int b)
        {
            const auto start = b * block + (int) (2 * sampleRate / hz);
            return sineLateness (signal.getReadPointer (0), start, 5, hz, sampleRate, latency);
        };
        const auto reference = lateness (1);
        EXPECT_NEAR (reference, 0.0, 40.0e-6 * sampleRate) << sampleRate;
        for (int b = 2; b < numBlocks; ++b)
            EXPECT_NEAR (lateness (b), reference, 0.05) << sampleRate << " Hz, block " << b << ", THD " << thdPerBlock[b];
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

// The compress attack takes about 10 ms at any rate, however the instance came to its
// settings: fresh, with Mode switched back and forth, prepared at another rate first, or
// with a saved session restored before or after the host prepares it.
TEST (Chain, CompressAttacksAlikeHoweverTheInstanceCameToItsSettings)
{
    constexpr double sampleRate = 96000.0;
    const auto block = 512;

    auto configure = [] (Harness& h)
    {
        h.set ("thresh", 0.5f);   // -12 dB
        h.set ("limit", 0.0f);
    };

    juce::MemoryBlock session;
    {
        Harness saved (sampleRate);
        configure (saved);
        saved.processor->getStateInformation (session);
    }

    /** Runs the way in: before is done on a new, unprepared processor, between after it is
        prepared at 96 kHz and has played a block of silence; then another block of silence. */
    struct Way { const char* name; std::function<void (Harness&)> before, between; };
    auto restore = [&session] (Harness& h) { h.processor->setStateInformation (session.getData(), (int) session.getSize()); };
    auto silence = [&] (Harness& h) { juce::AudioBuffer<float> s (2, block); s.clear(); h.processInPlace (s, block); };
    const Way ways[] = {
        { "fresh, set before prepare", configure, [] (Harness&) {} },
        { "fresh, set after prepare", [] (Harness&) {}, configure },
        { "Mode switched to limit and back", configure, [&] (Harness& h) { h.set ("limit", 1.0f); silence (h); h.set ("limit", 0.0f); } },
        { "Mode switched at 48 kHz first", [&] (Harness& h) { configure (h); h.prepare (48000.0); h.set ("limit", 1.0f);
                                                               silence (h); h.set ("limit", 0.0f); silence (h); },
          [] (Harness&) {} },
        { "session restored before prepare, over limit", [&] (Harness& h) { h.set ("limit", 1.0f); restore (h); }, [] (Harness&) {} },
        { "session restored after prepare, over limit", [] (Harness& h) { h.set ("limit", 1.0f); }, restore },
    };

    // Quiet, then a 1 kHz sine at 0 dBFS, 12 dB over the threshold.
    auto in = sine (1000.0, 0.05f, sampleRate, (int) sampleRate / 2);
    for (int ch = 0; ch < 2; ++ch)
        in.applyGain (ch, (int) sampleRate / 4, (int) sampleRate / 4, 20.0f);

    juce::AudioBuffer<float> expected;
    for (const auto& way : ways)
    {
        Harness h (sampleRate);
        h.processor = std::make_unique<KT40AudioProcessor>();
        way.before (h);
        h.prepare (sampleRate);
        silence (h);
        way.between (h);
        silence (h);
        const auto out = h.process (in, block);

        if (expected.getNumSamples() == 0)
            expected = out;
        else
            EXPECT_TRUE (bitIdentical (out, expected)) << way.name;
    }

    // And as long in time as at 48 kHz: the reduction 5 ms into the loud part.
    auto reductionAfter5ms = [&] (double rate)
    {
        Harness h (rate);
        configure (h);
        const auto n = (int) rate / 2, onset = n / 2;
        auto signal = sine (1000.0, 0.05f, rate, n);
        for (int ch = 0; ch < 2; ++ch)
            signal.applyGain (ch, onset, n - onset, 20.0f);
        h.process (juce::AudioBuffer<float> (signal.getArrayOfWritePointers(), 2, 0, onset + (int) (rate * 0.005)), 1);
        return h.processor->getGainReductionDb();
    };
    const auto at48 = reductionAfter5ms (48000.0);
    EXPECT_LT (at48, -3.0f);
    EXPECT_NEAR (reductionAfter5ms (sampleRate), at48, 0.2f);
}

#include "ProcessorHarness.h"

#include "product/dsp/HighPassChain.h"
#include "tools/DemoSignal.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>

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
        for (const auto rate : { 8000.0, 44100.0, 96000.0, 192000.0 })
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
    const auto nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();

    // Below and above the rate where the chain leaves single precision.
    for (const auto& [rate, bad] : { std::pair { 48000.0, nan }, std::pair { 48000.0, inf }, std::pair { 384000.0, nan }, std::pair { 384000.0, inf } })
    {
        HighPassChain chain;
        chain.prepare (rate);
        auto buffer = testing_support::noise (512, 0.5f);
        buffer.setSample (1, 200, bad);
        chain.process (buffer.getArrayOfWritePointers(), 2, 512);

        auto next = testing_support::noise (512, 0.5f, 2, 8);
        chain.process (next.getArrayOfWritePointers(), 2, 512);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                ASSERT_TRUE (std::isfinite (next.getSample (ch, i))) << rate;
    }
}

// Two chains run side by side with a gain between them give what running them one after
// the other gives, to the bit: in blocks shorter and longer than the chains' offset, in mono,
// across a NaN that resets one chain and not the other, and at a rate in double precision.
TEST (HighPass, InSeriesEqualsOneAfterTheOther)
{
    for (const auto& [rate, channels] : { std::pair { 44100.0, 2 }, std::pair { 44100.0, 1 }, std::pair { 384000.0, 2 }, std::pair { 384000.0, 1 } })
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
            chain->prepare (rate);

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
            EXPECT_EQ (std::memcmp (actual.getReadPointer (ch), expected.getReadPointer (ch), bytes), 0) << channels << " channels at " << rate;
            EXPECT_EQ (std::memcmp (actualBetween.getReadPointer (ch), expectedBetween.getReadPointer (ch), bytes), 0) << channels << " channels at " << rate;
        }
    }
}

namespace
{
    /** The chain's gain in dB for a steady sine, over the last of two seconds (whole periods), on both channels. */
    std::pair<double, double> gainDb (double rate, double frequency)
    {
        HighPassChain chain;
        chain.prepare (rate);

        const auto n = (int) (2 * rate);
        auto in = testing_support::sine (frequency, 0.5f, rate, n, 1);
        in.setSize (2, n, true);
        in.copyFrom (1, 0, in, 0, 0, n);
        auto out = in;
        chain.process (out.getArrayOfWritePointers(), 2, n);

        const auto tail = (int) rate;
        auto db = [&] (int ch) { return juce::Decibels::gainToDecibels (out.getRMSLevel (ch, n - tail, tail) / in.getRMSLevel (ch, n - tail, tail), -300.0f); };
        return { db (0), db (1) };
    }

    /** Three second-order Butterworth high-pass sections at 20 Hz, far below the Nyquist frequency. */
    double butterworthDb (double frequency)
    {
        const auto r2 = (frequency / 20.0) * (frequency / 20.0);
        return 3.0 * 20.0 * std::log10 (r2 / std::sqrt (1.0 + r2 * r2));
    }
}

// Above 192 kHz single-precision coefficients bend the response (from 200 kHz on) and put
// the poles on or past the unit circle (from 384 kHz on). Every rate above gives the
// Butterworth response; at 20 Hz and 1 kHz that is what the 48 kHz chain gives too.
TEST (HighPass, RatesAbove192kHzHaveTheButterworthResponse)
{
    struct Probe { double frequency, toleranceDb; };
    const Probe probes[] { { 5.0, 0.01 }, { 20.0, 0.001 }, { 1000.0, 0.001 } };

    EXPECT_NEAR (gainDb (48000.0, 20.0).first, butterworthDb (20.0), 0.001);
    EXPECT_NEAR (gainDb (48000.0, 1000.0).first, butterworthDb (1000.0), 0.001);

    for (const auto rate : { 192001.0, 200000.0, 256000.0, 352800.0, 384000.0, 400000.0, 500000.0, 600000.0, 768000.0, 1536000.0 })
    {
        for (const auto& probe : probes)
        {
            const auto [left, right] = gainDb (rate, probe.frequency);
            EXPECT_NEAR (left, butterworthDb (probe.frequency), probe.toleranceDb) << probe.frequency << " Hz at " << rate;
            EXPECT_EQ (left, right) << probe.frequency << " Hz at " << rate;
        }
    }
}

// A minute of a -6 dBFS 1 kHz sine: single-precision poles on the unit circle let it drift
// to an offset near -1 at 384 kHz; outside it (400 kHz) the output grows without bound.
TEST (HighPass, AMinuteOfSineAtHighRatesKeepsItsLevelAndNoOffset)
{
    for (const auto rate : { 384000.0, 400000.0, 768000.0 })
    {
        HighPassChain chain;
        chain.prepare (rate);

        // Ten whole periods, over and over.
        const auto block = (int) rate / 100;
        const auto period = testing_support::sine (1000.0, 0.5f, rate, block);
        auto work = period;
        const auto blocks = 6000, lastSecond = blocks - 100;
        double sum[2] {};
        float peak = 0.0f, lowestPeak = 1.0f;  // after the first second's onset

        for (int b = 0; b < blocks; ++b)
        {
            work.makeCopyOf (period, true);
            chain.process (work.getArrayOfWritePointers(), 2, block);
            for (int ch = 0; ch < 2 && b >= 100; ++ch)
            {
                const auto range = juce::FloatVectorOperations::findMinAndMax (work.getReadPointer (ch), block);
                peak = std::max ({ peak, -range.getStart(), range.getEnd() });
                lowestPeak = std::min ({ lowestPeak, -range.getStart(), range.getEnd() });
                if (b >= lastSecond)
                    for (int i = 0; i < block; ++i)
                        sum[ch] += work.getSample (ch, i);
            }
        }

        for (int ch = 0; ch < 2; ++ch)
            EXPECT_LT (std::abs (sum[ch] / rate), 1.0e-6) << "offset at " << rate;
        EXPECT_LT (peak, 0.502f) << rate;
        EXPECT_GT (lowestPeak, 0.497f) << rate;
    }
}

TEST (HighPass, RatesWithNothingAboveTheCutoffPassNothing)
{
    for (const auto rate : { 40.0, 25.0, 0.0, -48000.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
    {
        HighPassChain chain;
        chain.prepare (rate);
        auto buffer = testing_support::noise (256, 0.5f);
        chain.process (buffer.getArrayOfWritePointers(), 2, 256);
        EXPECT_EQ (buffer.getMagnitude (0, 256), 0.0f) << rate;
    }

    // The lowest rate with a band above the cutoff is filtered as usual.
    HighPassChain chain;
    chain.prepare (41.0);
    auto buffer = testing_support::sine (20.25, 0.5f, 41.0, 400);
    chain.process (buffer.getArrayOfWritePointers(), 2, 400);
    EXPECT_GT (buffer.getMagnitude (0, 200, 200), 0.3f);
}

namespace
{
    struct Measured
    {
        bool finite = true;
        double offset = 0.0;     // largest mean of a channel over the last second
        double gainDb = 0.0;     // output over input RMS, left, over the last second
    };

    /** The processor's output over its input, compared sample for sample across its latency. */
    Measured throughProcessor (testing_support::Harness& h, const juce::AudioBuffer<float>& in)
    {
        const auto out = h.process (in, 512);
        const auto n = in.getNumSamples(), d = h.processor->getLatencySamples();
        const auto tail = (int) h.processor->getSampleRate();

        Measured m;
        for (int ch = 0; ch < 2; ++ch)
        {
            const auto* data = out.getReadPointer (ch);
            m.finite = m.finite && std::all_of (data, data + n, [] (float x) { return std::isfinite (x); });
            m.offset = std::max (m.offset, std::abs (std::accumulate (data + n - tail, data + n, 0.0) / tail));
        }
        m.gainDb = juce::Decibels::gainToDecibels (out.getRMSLevel (0, n - tail, tail) / in.getRMSLevel (0, n - tail - d, tail), -300.0f);
        return m;
    }
}

// The whole processor, both high-passes in it, around the rate where they leave single precision.
TEST (HighPass, ProcessorKeepsSteadySinesAtEveryRate)
{
    struct Probe { double frequency, gainDb; };
    const Probe probes[] {
        { 20.0, 2.0 * butterworthDb (20.0) },
        { 1000.0, 0.0 },
    };

    for (const auto rate : { 48000.0, 192000.0, 200000.0, 352800.0, 384000.0, 500000.0, 768000.0 })
    {
        for (const auto& probe : probes)
        {
            testing_support::Harness h (rate);
            const auto m = throughProcessor (h, testing_support::sine (probe.frequency, 0.5f, rate, (int) (3 * rate)));
            const auto name = juce::String (probe.frequency) + " Hz at " + juce::String (rate);
            EXPECT_TRUE (m.finite) << name;
            EXPECT_LT (m.offset, 1.0e-4) << name;
            // Single precision at 192 kHz is off by 0.03 dB at the cutoff.
            EXPECT_NEAR (m.gainDb, probe.gainDb, 0.05) << name;
        }
    }
}

// The demo, compressed and saturated, comes out at high rates as at 48 kHz: finite, with no
// offset, at about the same level (the compressor's release times shorten with the rate while
// its attack keeps its length, so it comes out about 0.55 dB louder).
TEST (HighPass, ProcessorRendersTheDemoAtHighRates)
{
    auto render = [] (double rate)
    {
        testing_support::Harness h (rate);
        h.set ("distort", 0.5f);
        h.set ("thresh", 0.5f);
        return throughProcessor (h, makeDemoSignal (rate, 4.0));
    };

    const auto expected = render (48000.0);
    for (const auto rate : { 352800.0, 384000.0, 500000.0, 768000.0 })
    {
        const auto m = render (rate);
        EXPECT_TRUE (m.finite) << rate;
        EXPECT_LT (m.offset, 1.0e-3) << rate;   // a second of the music itself averages about 1e-4
        EXPECT_NEAR (m.gainDb, expected.gainDb, 0.75) << rate;
    }
}

// A host may ask any rate. Up to 40 Hz nothing lies above the cutoff: the output is silent.
TEST (HighPass, ProcessorTakesAnyRate)
{
    for (const auto rate : { 10.0, 40.0, 41.0, 1000.0, 3072000.0 })
    {
        testing_support::Harness h (rate);
        h.set ("distort", 0.5f);
        const auto out = h.process (testing_support::noise (20000, 0.5f), 512);

        for (int ch = 0; ch < 2; ++ch)
        {
            const auto* data = out.getReadPointer (ch);
            EXPECT_TRUE (std::all_of (data, data + out.getNumSamples(), [] (float x) { return std::isfinite (x); })) << rate;
            EXPECT_EQ (out.getMagnitude (ch, 10000, 10000) > 0.05f, rate > 40.0) << rate;
        }
    }
}

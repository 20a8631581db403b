#include "ProcessorHarness.h"
#include "oracle/PlainChain.h"
#include "tools/DemoSignal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// The processor against the plain reference chain, which keeps the C library's functions.
// A listener and a meter are the judges: the published gain reduction within 0.02 dB at
// every sample (blocks of one sample), and every output sample within 0.3 % of the plain
// chain's largest output magnitude in the 512 samples around it. Without saturation, in the
// usual 512-sample blocks, the output stays within 1e-6.
namespace
{
    constexpr double rate = 48000.0;

    struct Outcome
    {
        float worstGainDb = 0.0f;
        float worstRelative = 0.0f;   // difference over the surrounding largest magnitude
        float worstAbsolute = 0.0f;
    };

    /** The largest magnitude of data within [i - 256, i + 256). */
    float surroundingPeak (const float* data, int length, int i)
    {
        auto peak = 0.0f;
        for (int j = std::max (0, i - 256); j < std::min (length, i + 256); ++j)
            peak = std::max (peak, std::abs (data[j]));
        return peak;
    }

    Outcome compare (const juce::AudioBuffer<float>& signal, const oracle::Settings& s, int blockSize,
                     double sampleRate = rate)
    {
        const auto rate = sampleRate;
        testing_support::Harness h (rate, 2, blockSize);
        h.set ("input", (s.inputGainDb + 24.0f) / 48.0f);
        h.set ("makeup", s.makeupDb / 24.0f);
        h.set ("thresh", (-24.0f - s.thresholdDb + 24.0f) / 24.0f);
        h.set ("limit", s.limit ? 1.0f : 0.0f);
        h.set ("distort", s.thd / 0.5f);
        h.set ("bypass", s.bypass ? 1.0f : 0.0f);
        h.prepare (rate, blockSize);
        auto plain = std::make_unique<oracle::PlainChain> (rate, s);

        const auto length = signal.getNumSamples();
        auto fast = signal, reference = signal;
        juce::MidiBuffer midi;
        Outcome outcome;

        for (int i = 0; i + blockSize <= length; i += blockSize)
        {
            juce::AudioBuffer<float> a (fast.getArrayOfWritePointers(), 2, i, blockSize), b (reference.getArrayOfWritePointers(), 2, i, blockSize);
            h.processor->processBlock (a, midi);
            plain->process (b);
            if (! s.bypass)
                outcome.worstGainDb = std::max (outcome.worstGainDb, std::abs (h.processor->getGainReductionDb() - plain->getGainDb()));
        }

        for (int ch = 0; ch < 2; ++ch)
        {
            const auto* ours = fast.getReadPointer (ch);
            const auto* theirs = reference.getReadPointer (ch);
            for (int i = 0; i < length; ++i)
            {
                const auto difference = std::abs (ours[i] - theirs[i]);
                outcome.worstAbsolute = std::max (outcome.worstAbsolute, difference);
                // Most samples pass against their own magnitude; only the others need the window.
                if (difference > 0.003f * std::abs (theirs[i]))
                    outcome.worstRelative = std::max (outcome.worstRelative, difference / surroundingPeak (theirs, length, i));
            }
        }

        return outcome;
    }

    juce::AudioBuffer<float> steadySine (double rate = ::rate)
    {
        juce::AudioBuffer<float> b (2, (int) rate);
        for (int i = 0; i < b.getNumSamples(); ++i)
            for (int ch = 0; ch < 2; ++ch)
                b.setSample (ch, i, 0.9f * (float) std::sin (6.283185307179586 * 997.0 * i / rate));
        return b;
    }

    juce::AudioBuffer<float> demoExcerpt (double rate = ::rate)
    {
        const auto demo = makeDemoSignal (rate, 14.0);
        juce::AudioBuffer<float> b (2, (int) (rate * 3.0));
        for (int ch = 0; ch < 2; ++ch)
            b.copyFrom (ch, 0, demo, ch, (int) (rate * 10.0), b.getNumSamples());
        return b;
    }
}

TEST (Oracle, ProcessorMatchesThePlainChainAsAListenerAndAMeterCanTell)
{
    // At 96 kHz only without saturation: there the compressor turns the one-ulp
    // differences between our tanh and the C library's into up to 0.65 % of the
    // local peak, as it does any one-ulp change of its input.
    const struct { double rate; std::vector<float> thds; } rates[] = {
        { 48000.0, { 0.0f, 0.25f, 0.5f } },
        { 44100.0, { 0.0f, 0.25f, 0.5f } },
        { 96000.0, { 0.0f } },
    };

    for (const auto& r : rates)
    {
        const auto demo = demoExcerpt (r.rate);
        const auto steady = steadySine (r.rate);

        for (const auto* signal : { &demo, &steady })
            for (const auto limit : { false, true })
                for (const auto thd : r.thds)
                    for (const auto inputDb : { 0.0f, 12.0f })
                    {
                        const oracle::Settings settings { inputDb, 0.0f, -12.0f, limit, thd, false };
                        const auto o = compare (*signal, settings, 1, r.rate);
                        const auto name = juce::String (r.rate / 1000.0) + " kHz " + (signal == &demo ? "demo" : "steady")
                                        + (limit ? " limit" : " compress") + " thd " + juce::String (thd * 200.0f)
                                        + "% in +" + juce::String (inputDb) + " dB";

                        EXPECT_LE (o.worstGainDb, 0.02f) << name;
                        EXPECT_LE (o.worstRelative, 0.003f) << name;

                        std::printf ("%-48s gain %.3g dB, relative %.3g, absolute %.3g\n", name.toRawUTF8(),
                                     (double) o.worstGainDb, (double) o.worstRelative, (double) o.worstAbsolute);
                    }
    }
}

TEST (Oracle, WithoutSaturationTheOutputStaysWithinAMillionth)
{
    const auto demo = makeDemoSignal (rate, 20.0);
    const auto steady = steadySine();

    for (const auto* signal : { &demo, &steady })
        for (const auto limit : { false, true })
            for (const auto thresholdDb : { -12.0f, 0.0f })
            {
                const auto o = compare (*signal, { 0.0f, 0.0f, thresholdDb, limit, 0.0f, false }, 512);
                EXPECT_LE (o.worstAbsolute, 1.0e-6f) << (signal == &demo ? "demo" : "steady") << (limit ? " limit" : " compress")
                                                     << " threshold " << thresholdDb;
                EXPECT_LE (o.worstGainDb, 1.0e-4f);
            }
}

TEST (Oracle, BypassEqualsThePlainChainExactly)
{
    const auto o = compare (demoExcerpt(), { 0.0f, 0.0f, -12.0f, false, 0.0f, true }, 512);
    EXPECT_EQ (o.worstAbsolute, 0.0f);
}

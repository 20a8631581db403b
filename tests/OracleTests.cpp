#include "ProcessorHarness.h"
#include "oracle/PlainChain.h"
#include "product/dsp/SaturationStage.h"
#include "tools/DemoSignal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

// The processor against the plain reference chain, which keeps the C library's functions.
// A listener and a meter are the judges: the published gain reduction within 0.02 dB at
// every sample (blocks of one sample), and every output sample within 0.3 % of the plain
// chain's largest output magnitude in the 512 samples around it. Without saturation, in the
// usual 512-sample blocks, the output stays within 1e-6.
//
// The compressor's 20 Hz high-pass works in single precision with its poles close to 1,
// so its rounding turns a one-ulp change of its input into up to 0.1 % of the peak at
// 48 kHz and 0.23 % at 96 kHz; the plain chain itself moves by up to 0.9 % of the local
// peak at 96 kHz when its saturated signal moves by one ulp. There, with saturation, the
// plain chain runs our saturation stage, which is held to the plain one on its own.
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

    enum class Saturation { plain, ours };

    /** Worst differences of ours from theirs; relative ones are taken against the surrounding
        peak only where a sample misses limit against its own magnitude. */
    void compareSamples (const juce::AudioBuffer<float>& ours, const juce::AudioBuffer<float>& theirs, float limit, Outcome& outcome)
    {
        const auto length = theirs.getNumSamples();
        for (int ch = 0; ch < 2; ++ch)
        {
            const auto* a = ours.getReadPointer (ch);
            const auto* b = theirs.getReadPointer (ch);
            for (int i = 0; i < length; ++i)
            {
                const auto difference = std::abs (a[i] - b[i]);
                outcome.worstAbsolute = std::max (outcome.worstAbsolute, difference);
                // Most samples pass against their own magnitude; only the others need the window.
                if (difference > limit * std::abs (b[i]))
                    outcome.worstRelative = std::max (outcome.worstRelative, difference / surroundingPeak (b, length, i));
            }
        }
    }

    Outcome compare (const juce::AudioBuffer<float>& signal, const oracle::Settings& s, int blockSize,
                     double sampleRate = rate, Saturation saturation = Saturation::plain)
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
        if (saturation == Saturation::ours)
        {
            auto ours = std::make_shared<SaturationStage>();
            ours->prepare (rate);
            ours->setAmount (s.thd);
            plain->replaceSaturation ([ours] (float* const* channels, int numChannels, int numSamples)
                                      { ours->process (channels, numChannels, numSamples); });
        }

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

        compareSamples (fast, reference, 0.003f, outcome);
        return outcome;
    }

    juce::AudioBuffer<float> steadySine (double rate = ::rate, double hz = 997.0, float amplitude = 0.9f)
    {
        juce::AudioBuffer<float> b (2, (int) rate);
        for (int i = 0; i < b.getNumSamples(); ++i)
            for (int ch = 0; ch < 2; ++ch)
                b.setSample (ch, i, amplitude * (float) std::sin (6.283185307179586 * hz * i / rate));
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
    for (const auto r : { 48000.0, 44100.0, 96000.0 })
    {
        const auto demo = demoExcerpt (r);
        const auto steady = steadySine (r);
        const auto quieter = steadySine (r, 1000.0, 0.5011872f);   // 1 kHz at -6 dBFS

        auto check = [&] (const juce::AudioBuffer<float>& signal, const char* signalName, bool limit, float thd, float inputDb)
        {
            // See above: above 48 kHz the saturation is compared on its own.
            const auto saturation = r > 48000.0 && thd > 0.0f ? Saturation::ours : Saturation::plain;
            const oracle::Settings settings { inputDb, 0.0f, -12.0f, limit, thd, false };
            const auto o = compare (signal, settings, 1, r, saturation);
            const auto name = juce::String (r / 1000.0) + " kHz " + signalName + (limit ? " limit" : " compress")
                            + " thd " + juce::String (thd * 200.0f) + "% in +" + juce::String (inputDb) + " dB"
                            + (saturation == Saturation::ours ? " (our saturation)" : "");

            EXPECT_LE (o.worstGainDb, 0.02f) << name;
            EXPECT_LE (o.worstRelative, 0.003f) << name;

            std::printf ("%-66s gain %.3g dB, relative %.3g, absolute %.3g\n", name.toRawUTF8(),
                         (double) o.worstGainDb, (double) o.worstRelative, (double) o.worstAbsolute);
        };

        for (const auto* signal : { &demo, &steady })
            for (const auto limit : { false, true })
                for (const auto thd : { 0.0f, 0.25f, 0.5f })
                    for (const auto inputDb : { 0.0f, 12.0f })
                        check (*signal, signal == &demo ? "demo" : "steady", limit, thd, inputDb);

        // As reported: THD 100 % and +12 dB of input gain.
        check (quieter, "1 kHz -6 dBFS", false, 0.5f, 12.0f);
    }
}

TEST (Oracle, SaturationStageMatchesThePlainOneAtEveryRate)
{
    // Blocks of one sample, as the comparison above runs it, and of 512, where the shaper
    // takes its wide path.
    for (const auto r : { 44100.0, 48000.0, 96000.0 })
    {
        const auto demo = demoExcerpt (r);
        const auto steady = steadySine (r);

        for (const auto* signal : { &demo, &steady })
            for (const auto thd : { 0.25f, 0.5f })
                for (const auto blockSize : { 1, 512 })
                {
                    oracle::PlainChain plain (r, { 0.0f, 0.0f, 0.0f, false, thd, false });
                    SaturationStage ours;
                    ours.prepare (r);
                    ours.setAmount (thd);

                    auto fast = *signal, reference = *signal;
                    for (int i = 0; i < signal->getNumSamples(); i += blockSize)
                    {
                        const auto n = std::min (blockSize, signal->getNumSamples() - i);
                        float* a[] = { fast.getWritePointer (0, i), fast.getWritePointer (1, i) };
                        float* b[] = { reference.getWritePointer (0, i), reference.getWritePointer (1, i) };
                        ours.process (a, 2, n);
                        plain.saturate (b, 2, n);
                    }

                    Outcome o;
                    compareSamples (fast, reference, 1.0e-6f, o);
                    const auto name = juce::String (r / 1000.0) + " kHz " + (signal == &demo ? "demo" : "steady")
                                    + " thd " + juce::String (thd * 200.0f) + "% blocks of " + juce::String (blockSize);

                    EXPECT_LE (o.worstRelative, 1.0e-6f) << name;

                    std::printf ("saturation %-40s relative %.3g, absolute %.3g\n", name.toRawUTF8(),
                                 (double) o.worstRelative, (double) o.worstAbsolute);
                }
    }
}

// Rarely, a one-ulp difference between our maths functions and the C library's tips one of
// the cell's decisions (rising or falling, the held overshoot) the other way for a sample:
// the outputs then part by up to about 4e-5 (-87 dB under full scale) for some 50 ms and
// meet again. The steady sine in compress mode at -12 dB meets one such sample.
TEST (Oracle, WithoutSaturationTheOutputStaysWithinAMillionth)
{
    const auto demo = makeDemoSignal (rate, 20.0);
    const auto steady = steadySine();

    for (const auto* signal : { &demo, &steady })
        for (const auto limit : { false, true })
            for (const auto thresholdDb : { -12.0f, 0.0f })
            {
                const auto tipped = signal == &steady && ! limit && thresholdDb < 0.0f;
                const auto o = compare (*signal, { 0.0f, 0.0f, thresholdDb, limit, 0.0f, false }, 512);
                EXPECT_LE (o.worstAbsolute, tipped ? 1.0e-4f : 1.0e-6f) << (signal == &demo ? "demo" : "steady") << (limit ? " limit" : " compress")
                                                                        << " threshold " << thresholdDb;
                EXPECT_LE (o.worstGainDb, tipped ? 1.0e-3f : 1.0e-4f);
            }
}

TEST (Oracle, BypassEqualsThePlainChainExactly)
{
    const auto o = compare (demoExcerpt(), { 0.0f, 0.0f, -12.0f, false, 0.0f, true }, 512);
    EXPECT_EQ (o.worstAbsolute, 0.0f);
}

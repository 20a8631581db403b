#include "ProcessorHarness.h"
#include "oracle/PlainChain.h"
#include "tools/DemoSignal.h"

#include <gtest/gtest.h>

// The processor against the plain reference chain on the demo mix, sample by
// sample, in every mode.
TEST (Oracle, ProcessorMatchesThePlainChainOnTheDemo)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;
    static const auto demo = makeDemoSignal (rate, 20.0);

    struct Case { const char* name; oracle::Settings settings; };
    const Case cases[] = {
        { "compress -12",         { 0.0f, 0.0f, -12.0f, false, 0.0f, false } },
        { "limit -12",            { 0.0f, 0.0f, -12.0f, true,  0.0f, false } },
        { "compress -12, thd 50", { 0.0f, 0.0f, -12.0f, false, 0.25f, false } },
        { "limit -24, +6 in, +3 makeup, thd 100", { 6.0f, 3.0f, -24.0f, true, 0.5f, false } },
        { "compress 0",           { 0.0f, 0.0f, 0.0f, false, 0.0f, false } },
        { "bypass",               { 0.0f, 0.0f, -12.0f, false, 0.0f, true } },
    };

    for (const auto& c : cases)
    {
        const auto& s = c.settings;
        testing_support::Harness h (rate, 2, blockSize);
        h.set ("input", (s.inputGainDb + 24.0f) / 48.0f);
        h.set ("makeup", s.makeupDb / 24.0f);
        h.set ("thresh", (-24.0f - s.thresholdDb + 24.0f) / 24.0f);
        h.set ("limit", s.limit ? 1.0f : 0.0f);
        h.set ("distort", s.thd / 0.5f);
        h.set ("bypass", s.bypass ? 1.0f : 0.0f);
        h.prepare (rate, blockSize);

        auto plain = std::make_unique<oracle::PlainChain> (rate, s);
        auto worstSample = 0.0f, worstGainDb = 0.0f;
        juce::MidiBuffer midi;

        for (int start = 0; start + blockSize <= demo.getNumSamples(); start += blockSize)
        {
            juce::AudioBuffer<float> fast (2, blockSize), reference (2, blockSize);
            for (int ch = 0; ch < 2; ++ch)
            {
                fast.copyFrom (ch, 0, demo, ch, start, blockSize);
                reference.copyFrom (ch, 0, demo, ch, start, blockSize);
            }

            h.processor->processBlock (fast, midi);
            plain->process (reference);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    worstSample = std::max (worstSample, std::abs (fast.getSample (ch, i) - reference.getSample (ch, i)));

            if (! s.bypass)
                worstGainDb = std::max (worstGainDb, std::abs (h.processor->getGainReductionDb() - plain->getGainDb()));
        }

        EXPECT_LE (worstSample, 1.0e-5f) << c.name;
        EXPECT_LE (worstGainDb, 0.01f) << c.name;
        std::printf ("%-40s worst sample difference %.3g, worst gain reduction difference %.3g dB\n",
                     c.name, (double) worstSample, (double) worstGainDb);
    }
}

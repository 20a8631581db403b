/*
 * Checks a stereo compressor core with synthetic signals whose right answers are known in advance.
 * Some tests read the static curve directly. Others run audio in place through the core and divide
 * its output by the high-passed input, taken one ring length earlier where alignment matters, to
 * recover the gain that was applied. The two approaches share one table of expected reductions, so
 * the curve and the running gain are held to the same numbers. Most cores come from a helper that
 * calls prepare before the test's own mode and threshold are set.
 */
#include "product/dsp/CompressorCore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace
{
    // Reads the curve alone, with no attack, release or delay. The peak is linear, not dB, and the
    // sign is flipped so that a gain below 1 gives a positive reduction.
    float reductionDb (const CompressorCore& c, float peak)
    {
        return -20.0f * std::log10 (c.staticGain (peak));
    }

    // Because mode and threshold are set again after prepare, tests that use this also cover a
    // change of settings on a prepared core. The caller owns the result.
    std::unique_ptr<CompressorCore> makeCompressor (double rate, bool limit, float thresholdDb)
    {
        // As the processor sets it up: defaults, prepare, then the parameter values.
        auto c = std::make_unique<CompressorCore>();
        c->setMode (false);
        c->setThreshold (0.0f);
        c->prepare (rate);
        c->setMode (limit);
        c->setThreshold (thresholdDb);
        return c;
    }

    /** A constant-peak signal that the 20 Hz high-pass leaves alone: +-a at Nyquist. */
    void nyquist (std::vector<float>& left, std::vector<float>& right, float a)
    {
        // The left size sets the length, so right must be at least as long. The sign restarts at
        // +a on each call, so buffers of even length join without a break in the alternation.
        for (size_t i = 0; i < left.size(); ++i)
            left[i] = right[i] = (i % 2 == 0 ? a : -a);
    }

    /** What the compressor passes at unity gain: the input through its 20 Hz high-pass. */
    std::vector<float> highPassed (std::vector<float> signal, double rate)
    {
        // A newly prepared filter on a copy of the signal, so the result matches a core that also
        // starts from cleared filter state. Comparing against this rather than the raw input keeps
        // the filter's own effect out of the measured gain.
        HighPassChain hp;
        hp.prepare (rate);
        float* one[] = { signal.data() };
        hp.process (one, 1, (int) signal.size());
        return signal;
    }

    // Threshold and peak are in dBFS; reductionDb is positive for a gain below unity.
    struct CurveCase { bool limit; float thresholdDb; float peakDb; float reductionDb; };

    // Past T + 2 dB the ratio line applies. Compress loses 0.90 dB by the knee's end and 0.75 dB
    // per further dB: at T -12 and peak 0 that is 0.90 + 10 * 0.75 = 8.40. Limit gives 1.34 + 10 *
    // 0.95 = 10.84. The reduction depends on the distance above the threshold, hence 0.27 dB at 1
    // dB over for three different thresholds.
    const CurveCase curveCases[] = {
        { false, -12.0f,  0.0f,  8.40f },
        { true,  -12.0f,  0.0f, 10.84f },
        { false, -24.0f,  0.0f, 17.40f },
        { true,  -24.0f,  0.0f, 22.24f },
        { false, -12.0f, -11.0f, 0.27f },
        { true,  -12.0f, -11.0f, 0.47f },
        { false, -24.0f, -23.0f, 0.27f },
        { true,  -24.0f, -23.0f, 0.47f },
        { false,  -6.0f,  -5.0f, 0.27f },
        { false, -12.0f, -12.5f, 0.0f },
    };
}

TEST (Compressor, StaticCurveReductions)
{
    for (const auto& c : curveCases)
    {
        auto compOwner = makeCompressor (44100.0, c.limit, c.thresholdDb);
        auto& comp = *compOwner;
        EXPECT_NEAR (reductionDb (comp, std::pow (10.0f, c.peakDb / 20.0f)), c.reductionDb, 0.01)
            << (c.limit ? "limit" : "compress") << " T " << c.thresholdDb << " at " << c.peakDb << " dB";
    }
}

TEST (Compressor, KneeMeetsTheRatioSlopeAtItsEnd)
{
    for (const auto limit : { false, true })
    {
        auto compOwner = makeCompressor (44100.0, limit, -12.0f);
        auto& comp = *compOwner;
        // Output level slope (dB/dB) just below and above T + 2 dB.
        auto outDb = [&] (float inDb) { return inDb - reductionDb (comp, std::pow (10.0f, inDb / 20.0f)); };
        // The knee ends at -12 + 2 = -10 dB. This chord lies inside the curved part, so it gets a
        // looser tolerance than the one above, which lies on the straight ratio line: 0.25 dB out
        // per dB in for 4:1, 0.05 for 20:1.
        const auto below = (outDb (-10.0f) - outDb (-10.05f)) / 0.05f;
        const auto above = (outDb (-9.95f) - outDb (-10.0f)) / 0.05f;
        const auto slope = limit ? 0.05f : 0.25f;
        EXPECT_NEAR (below, slope, 0.01f);
        EXPECT_NEAR (above, slope, 0.001f);
    }
}

TEST (Compressor, ConstantPeakSettlesOnTheStaticCurve)
{
    for (const auto& c : curveCases)
    {
        auto compOwner = makeCompressor (48000.0, c.limit, c.thresholdDb);
        auto& comp = *compOwner;
        const auto peak = std::pow (10.0f, c.peakDb / 20.0f);
        // Three seconds leave time to settle. The level is constant, so the last output sample can
        // be divided by the peak without allowing for the ring's delay.
        std::vector<float> left (3 * 48000), right (3 * 48000);
        nyquist (left, right, peak);
        float* channels[] = { left.data(), right.data() };
        comp.process (channels, 2, (int) left.size());

        EXPECT_NEAR (-20.0f * std::log10 (std::abs (left.back()) / peak), c.reductionDb, 0.02)
            << (c.limit ? "limit" : "compress") << " T " << c.thresholdDb << " at " << c.peakDb << " dB";
        // The published gain has the opposite sign to the table: 8.40 dB of reduction reads as
        // -8.40.
        EXPECT_NEAR (comp.getGainDb(), -c.reductionDb, 0.02);
    }
}

TEST (Compressor, ModeSwitchMovesTheSettledReductionAtOnce)
{
    auto compOwner = makeCompressor (48000.0, false, -12.0f);
        auto& comp = *compOwner;
    std::vector<float> left (48000), right (48000);
    float* channels[] = { left.data(), right.data() };

    // One core goes through all three steps with no reset, so going back to compress must also
    // undo the extra limiting. Only the last sample of each second is read, long after audio from
    // the previous mode has left the ring.
    for (const auto& [limit, expected] : { std::pair { false, 8.40f }, std::pair { true, 10.84f }, std::pair { false, 8.40f } })
    {
        comp.setMode (limit);
        nyquist (left, right, 1.0f);
        comp.process (channels, 2, (int) left.size());
        EXPECT_NEAR (-20.0f * std::log10 (std::abs (left.back())), expected, 0.02) << (limit ? "limit" : "compress");
    }
}

TEST (Compressor, StartsWithoutReductionFreshAfterPrepareAndAfterReset)
{
    enum class Start { fresh, preparedAgain, reset };
    const auto n = 4800;
    std::vector<float> loudLeft (n), loudRight (n);

    for (const auto start : { Start::fresh, Start::preparedAgain, Start::reset })
        for (const auto limit : { false, true })
        {
            const auto name = std::string (start == Start::fresh ? "fresh" : start == Start::reset ? "reset" : "prepared again")
                            + (limit ? ", limit" : ", compress");
            auto compOwner = makeCompressor (48000.0, limit, -12.0f);
            auto& comp = *compOwner;

            if (start != Start::fresh)
            {
                // Deep in reduction, with loud audio waiting in the ring.
                nyquist (loudLeft, loudRight, 1.0f);
                float* loud[] = { loudLeft.data(), loudRight.data() };
                comp.process (loud, 2, n);
                // Makes sure there is a reduction to clear; otherwise the restart cases would
                // prove nothing.
                ASSERT_LT (comp.getGainDb(), -8.0f) << name;

                if (start == Start::reset)
                    comp.reset();
                else
                    comp.prepare (48000.0);
            }

            // -20 dBFS, below the threshold.
            std::vector<float> left (n), right (n);
            nyquist (left, right, 0.1f);
            const auto passed = highPassed (left, 48000.0);
            float* channels[] = { left.data(), right.data() };
            comp.process (channels, 2, n);

            // The first d samples must be silent, which shows that the loud audio left in the ring
            // was dropped. After that, output sample i is input sample i - d at unity gain: at 48
            // kHz, sample 479 carries input sample 0.
            const auto d = comp.getRingLength();
            for (int i = 0; i < n; ++i)
            {
                const auto expected = i < d ? 0.0f : passed[(size_t) (i - d)];
                ASSERT_NEAR (left[(size_t) i], expected, 1.0e-6f) << name << ", sample " << i;
                ASSERT_EQ (left[(size_t) i], right[(size_t) i]) << name << ", sample " << i;
            }
            EXPECT_NEAR (comp.getGainDb(), 0.0f, 1.0e-5f) << name;
        }
}

TEST (Compressor, LoudOnsetAfterAFreshStartMeetsTheAttack)
{
    // 0 dBFS against -12 dB: 8.40 dB (compress) or 10.84 dB (limit) when settled. The gain
    // reacts to the undelayed input, so it is measured on the input sample it reacted to.
    struct Case { bool limit; int samplesIn; float minDb, maxDb; };
    // samplesIn counts from the onset at 48 kHz: 48 is 1 ms, 480 is 10 ms and 1440 is 30 ms.
    const Case cases[] = {
        { false, 0,    0.0f,  0.1f },  // about 10 ms to catch up
        { false, 48,   0.3f,  1.5f },
        { false, 480,  7.0f,  8.38f },
        { false, 1440, 8.38f, 8.42f },
        { true,  0,    0.0f,  0.1f },   // the cell follows the target one sample late
        { true,  1,    9.5f,  10.9f },  // then within a few samples
        { true,  3,    10.8f, 10.9f },
    };

    const auto n = 4800, onset = 1000;
    auto quietThenLoud = [&]
    {
        std::vector<float> left (n), right (n);
        nyquist (left, right, 1.0f);
        for (int i = 0; i < onset; ++i)
            left[(size_t) i] = right[(size_t) i] = 0.1f * left[(size_t) i];
        return std::pair { left, right };
    };
    auto [input, unused] = quietThenLoud();
    const auto passed = highPassed (input, 48000.0);

    for (const auto limit : { false, true })
    {
        const auto name = limit ? "limit" : "compress";
        auto fresh = makeCompressor (48000.0, limit, -12.0f);
        auto [left, right] = quietThenLoud();
        float* channels[] = { left.data(), right.data() };
        fresh->process (channels, 2, n);

        // A start after a long silence gives the same numbers to the bit, as a track with a silent lead-in would.
        auto afterSilence = makeCompressor (48000.0, limit, -12.0f);
        std::vector<float> silentLeft (3 * 48000), silentRight (3 * 48000);
        float* silence[] = { silentLeft.data(), silentRight.data() };
        afterSilence->process (silence, 2, (int) silentLeft.size());
        auto [left2, right2] = quietThenLoud();
        float* channels2[] = { left2.data(), right2.data() };
        afterSilence->process (channels2, 2, n);
        EXPECT_EQ (left, left2) << name;

        const auto d = fresh->getRingLength();
        for (const auto& c : cases)
            if (c.limit == limit)
            {
                // The ring length is left out of i on purpose. At samplesIn 0 the output at 1000
                // still carries quiet input sample 1000 - 479 = 521, but its gain already answers
                // to the loud sample 1000. Dividing by the sample it carries leaves just that
                // gain. The onset must stay beyond the ring length, or the unsigned index would
                // wrap.
                const auto i = (size_t) (onset + c.samplesIn);
                const auto reduction = -20.0f * std::log10 (std::abs (left[i] / passed[i - (size_t) d]));
                EXPECT_GE (reduction, c.minDb) << name << " at sample " << c.samplesIn;
                EXPECT_LE (reduction, c.maxDb) << name << " at sample " << c.samplesIn;
            }
    }
}

TEST (Compressor, RingLengthAndMeterReleasePerRate)
{
    struct Case { double rate; int ring; };
    // The ring is one sample short of 1 % of the rate: 48000 gives 480 - 1 = 479. The last two
    // rates reach the limits of 4096 and 1.
    const Case cases[] = { { 44100, 440 }, { 48000, 479 }, { 96000, 959 }, { 192000, 1919 }, { 500000, 4096 }, { 50, 1 } };

    for (const auto& c : cases)
    {
        CompressorCore comp;
        comp.prepare (c.rate);
        EXPECT_EQ (comp.getRingLength(), c.ring) << c.rate;
        EXPECT_FLOAT_EQ (comp.getMeterRelease(), 1.0f - std::exp (-1.0f / ((float) c.rate * 0.1f))) << c.rate;
        EXPECT_EQ (comp.getGainDb(), 1.0f) << "positive until the first sample";
    }
}

TEST (Compressor, PublishedGainRecoversWith100msRelease)
{
    for (const auto rate : { 44100.0, 96000.0 })
    {
        CompressorCore comp;
        comp.prepare (rate);
        // Starts from the +1 that stands for no reading yet, so the first real value must replace
        // it at once rather than be smoothed.
        auto meter = CompressorCore::followGainDb (1.0f, -6.0f, comp.getMeterRelease());
        EXPECT_EQ (meter, -6.0f) << "a deeper reduction shows on the same sample";

        std::vector<float> readings;
        for (int i = 1; i <= (int) (0.5 * rate); ++i)
        {
            meter = CompressorCore::followGainDb (meter, 0.0f, comp.getMeterRelease());
            if (i == (int) (0.1 * rate) || i == (int) (0.5 * rate))
                readings.push_back (meter);
        }

        ASSERT_EQ (readings.size(), 2u);
        // Recovery is exponential with a 100 ms time constant: -6 * e^-1 is about -2.2 dB after
        // 0.1 s, and -6 * e^-5 about -0.04 dB after 0.5 s.
        EXPECT_NEAR (readings[0], -2.2f, 0.05f) << rate;
        EXPECT_NEAR (readings[1], -0.04f, 0.005f) << rate;
    }
}

TEST (Compressor, StereoIsLinkedAndMonoDetectsTheLeftAlone)
{
    const auto n = 24000;
    std::vector<float> quietLeft (n), loudRight (n), scratch (n);
    // At 0.01 (-40 dBFS) the left is far below the threshold, so a reduction on it can only come
    // from the right.
    nyquist (quietLeft, scratch, 0.01f);
    nyquist (loudRight, scratch, 1.0f);

    auto stereoOwner = makeCompressor (48000.0, false, -12.0f);
        auto& stereo = *stereoOwner;
    auto left = quietLeft, right = loudRight;
    float* both[] = { left.data(), right.data() };
    stereo.process (both, 2, n);
    EXPECT_NEAR (20.0f * std::log10 (std::abs (left.back()) / 0.01f), -8.40f, 0.05f) << "the loud right channel pulls the left down";

    auto monoOwner = makeCompressor (48000.0, false, -12.0f);
        auto& mono = *monoOwner;
    auto monoLeft = quietLeft, untouched = loudRight;
    // Both pointers are in the array although one channel is processed, so that a stray write to
    // the second would show in the comparison below.
    float* one[] = { monoLeft.data(), untouched.data() };
    mono.process (one, 1, n);
    EXPECT_NEAR (std::abs (monoLeft.back()), 0.01f, 1.0e-5f);
    EXPECT_EQ (untouched, loudRight) << "mono leaves the second buffer alone";
}

TEST (Compressor, ProgramSignalLeavesExactlyRingLengthLate)
{
    auto compOwner = makeCompressor (48000.0, false, 0.0f);
        auto& comp = *compOwner;
    const auto n = 4000;
    std::vector<float> left (n, 0.0f), right (n, 0.0f);
    // 0.5 is about -6 dBFS, under the 0 dB threshold, so no gain change can shift the largest
    // sample away from the click.
    left[1000] = right[1000] = 0.5f;
    float* channels[] = { left.data(), right.data() };
    comp.process (channels, 2, n);

    const auto peak = std::max_element (left.begin(), left.end(), [] (float a, float b) { return std::abs (a) < std::abs (b); });
    EXPECT_EQ (peak - left.begin(), 1000 + comp.getRingLength());
}

TEST (Compressor, NonFiniteInputLeavesNoTrace)
{
    for (const auto bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        auto compOwner = makeCompressor (48000.0, false, -12.0f);
        auto& comp = *compOwner;
        std::vector<float> left (4096), right (4096);
        float* channels[] = { left.data(), right.data() };

        nyquist (left, right, 0.5f);
        left[10] = bad;
        comp.process (channels, 2, 512);

        // Each pass refills the buffer because process overwrites it. A block of 512 is longer
        // than the 479-sample ring, so the bad sample's slot has been played out well before the
        // last block is checked.
        for (int block = 0; block < 6; ++block)
        {
            nyquist (left, right, 0.5f);
            comp.process (channels, 2, 512);
        }

        for (int i = 0; i < 512; ++i)
            ASSERT_TRUE (std::isfinite (left[(size_t) i]) && std::isfinite (right[(size_t) i]));
        EXPECT_TRUE (std::isfinite (comp.getGainDb()));
        // 0.5 lies about 5.98 dB over the threshold, so the curve gives 0.90 + 3.98 * 0.75, about
        // 3.9 dB. A detector or filter still holding the bad value would miss this.
        EXPECT_NEAR (-20.0f * std::log10 (std::abs (left[511]) / 0.5f), reductionDb (comp, 0.5f), 0.1f) << "compressing normally again";
    }
}

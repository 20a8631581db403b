#include "product/dsp/CompressorCore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace
{
    float reductionDb (const CompressorCore& c, float peak)
    {
        return -20.0f * std::log10 (c.staticGain (peak));
    }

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
        for (size_t i = 0; i < left.size(); ++i)
            left[i] = right[i] = (i % 2 == 0 ? a : -a);
    }

    struct CurveCase { bool limit; float thresholdDb; float peakDb; float reductionDb; };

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
        // Long enough for the start-up dip to be over in limit mode too.
        std::vector<float> left (3 * 48000), right (3 * 48000);
        nyquist (left, right, peak);
        float* channels[] = { left.data(), right.data() };
        comp.process (channels, 2, (int) left.size());

        EXPECT_NEAR (-20.0f * std::log10 (std::abs (left.back()) / peak), c.reductionDb, 0.02)
            << (c.limit ? "limit" : "compress") << " T " << c.thresholdDb << " at " << c.peakDb << " dB";
        EXPECT_NEAR (comp.getGainDb(), -c.reductionDb, 0.02);
    }
}

TEST (Compressor, ModeSwitchMovesTheSettledReductionAtOnce)
{
    auto compOwner = makeCompressor (48000.0, false, -12.0f);
        auto& comp = *compOwner;
    std::vector<float> left (48000), right (48000);
    float* channels[] = { left.data(), right.data() };

    for (const auto& [limit, expected] : { std::pair { false, 8.40f }, std::pair { true, 10.84f }, std::pair { false, 8.40f } })
    {
        comp.setMode (limit);
        nyquist (left, right, 1.0f);
        comp.process (channels, 2, (int) left.size());
        EXPECT_NEAR (-20.0f * std::log10 (std::abs (left.back())), expected, 0.02) << (limit ? "limit" : "compress");
    }
}

TEST (Compressor, NewInstanceDipsOnQuietInputAndRecovers)
{
    // A fresh compressor starts with g releasing from full reduction.
    auto compOwner = makeCompressor (44100.0, false, 0.0f);
        auto& comp = *compOwner;
    const auto n = 44100 / 2;
    std::vector<float> left (n), right (n);
    nyquist (left, right, 0.001f);
    std::vector<float> in (left);
    float* channels[] = { left.data(), right.data() };
    comp.process (channels, 2, n);

    const auto d = comp.getRingLength();
    auto gainDbAt = [&] (int i) { return 20.0f * std::log10 (std::abs (left[(size_t) (i + d)] / in[(size_t) i])); };

    auto deepest = 0.0f;
    auto deepestAt = 0;
    for (int i = 0; i < n - d; ++i)
        if (gainDbAt (i) < deepest)
        {
            deepest = gainDbAt (i);
            deepestAt = i;
        }

    EXPECT_NEAR (deepest, -9.0f, 1.5f);
    EXPECT_LT (deepestAt, (int) (0.006 * 44100));
    EXPECT_GT (gainDbAt ((int) (0.35 * 44100)), -0.05f);
    EXPECT_LT (gainDbAt ((int) (0.1 * 44100)), -1.0f) << "still recovering at 100 ms";
}

TEST (Compressor, RingLengthAndMeterReleasePerRate)
{
    struct Case { double rate; int ring; };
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
        EXPECT_NEAR (readings[0], -2.2f, 0.05f) << rate;
        EXPECT_NEAR (readings[1], -0.04f, 0.005f) << rate;
    }
}

TEST (Compressor, StereoIsLinkedAndMonoDetectsTheLeftAlone)
{
    const auto n = 24000;
    std::vector<float> quietLeft (n), loudRight (n), scratch (n);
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

        for (int block = 0; block < 6; ++block)
        {
            nyquist (left, right, 0.5f);
            comp.process (channels, 2, 512);
        }

        for (int i = 0; i < 512; ++i)
            ASSERT_TRUE (std::isfinite (left[(size_t) i]) && std::isfinite (right[(size_t) i]));
        EXPECT_TRUE (std::isfinite (comp.getGainDb()));
        EXPECT_NEAR (-20.0f * std::log10 (std::abs (left[511]) / 0.5f), reductionDb (comp, 0.5f), 0.1f) << "compressing normally again";
    }
}

/*
 * Tests the saturation stage from outside, by the samples it returns. Each stage is prepared,
 * given an amount and then fed blocks that it changes in place. The level tests let a sine settle
 * and compare its peak with the input. The others cover silence, single-channel use and the return
 * to normal after a sample that is not finite.
 */
#include "product/dsp/SaturationStage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace
{
    constexpr double rate = 48000.0;

    /** Runs a steady sine through a fresh stage; returns the output's peak over the last half, in dB
        relative to the input amplitude, and the output itself. */
    float peakChangeDb (float amount, float amplitude, int numChannels, std::vector<float>* outLeft = nullptr)
    {
        auto stage = std::make_unique<SaturationStage>();
        stage->prepare (rate);
        stage->setAmount (amount);

        // One second, or 480 samples for each period of the 100 Hz sine. Only the second half is
        // measured, which gives the stage half a second to settle.
        const auto n = (int) rate;
        std::vector<float> left ((size_t) n), right ((size_t) n);
        for (int i = 0; i < n; ++i)
            left[(size_t) i] = right[(size_t) i] = amplitude * (float) std::sin (6.283185307179586 * 100.0 * i / rate);

        float* channels[] = { left.data(), right.data() };
        // 48000 is not a multiple of 512, so the last of the blocks has 384 samples.
        for (int start = 0; start < n; start += 512)
        {
            float* block[] = { channels[0] + start, channels[1] + start };
            stage->process (block, numChannels, std::min (512, n - start));
        }

        auto peak = 0.0f;
        for (int i = n / 2; i < n; ++i)
            peak = std::max (peak, std::abs (left[(size_t) i]));

        if (outLeft != nullptr)
            *outLeft = left;

        // The amplitude must not be 0, since the result is a ratio to it.
        return 20.0f * std::log10 (peak / amplitude);
    }
}

TEST (Saturation, PeakReductionFollowsDriveAndCompensation)
{
    const auto atTinyAmount = 20.0 * std::log10 (std::tanh (1.0) * std::pow (10.0, 1.0 / 20.0));
    // The expected peak at amount 0.5: 6 dB of drive into tanh, then -2.5 dB of compensation and a
    // fixed 1 dB of gain. The tanh takes off about 0.32 dB, so the sum is -1.82 dB.
    const auto atHalf = 20.0 * std::log10 (std::tanh (std::pow (10.0, 6.0 / 20.0)) * std::pow (10.0, -2.5 / 20.0) * std::pow (10.0, 1.0 / 20.0));

    // Pins the two formulas to plain numbers first, so that a slip in them is not taken for a
    // fault of the stage.
    EXPECT_NEAR (atTinyAmount, -1.36, 0.01);
    EXPECT_NEAR (atHalf, -1.82, 0.01);

    for (const auto channels : { 1, 2 })
    {
        EXPECT_NEAR (peakChangeDb (1.0e-6f, 1.0f, channels), atTinyAmount, 0.1) << channels << " channels";
        EXPECT_NEAR (peakChangeDb (0.5f, 1.0f, channels), atHalf, 0.1) << channels << " channels";
    }
}

// A plain tanh would leave the quiet sine almost straight and bend the loud one. Scaled back up by
// 100, the quiet output must match the loud one sample by sample, so the curve has to follow the
// signal's level.
TEST (Saturation, ShapeDoesNotDependOnTheLevel)
{
    std::vector<float> loud, quiet;
    peakChangeDb (0.5f, 1.0f, 2, &loud);
    peakChangeDb (0.5f, 0.01f, 2, &quiet);

    auto worst = 0.0f;
    for (size_t i = loud.size() / 2; i < loud.size(); ++i)
        worst = std::max (worst, std::abs (quiet[i] / 0.01f - loud[i]));

    EXPECT_LT (worst, 1.0e-3f);
}

TEST (Saturation, SilenceStaysSilence)
{
    auto stage = std::make_unique<SaturationStage>();
    stage->prepare (rate);
    stage->setAmount (0.5f);

    std::vector<float> left (4096, 0.0f), right (4096, 0.0f);
    float* channels[] = { left.data(), right.data() };
    stage->process (channels, 2, 4096);

    // Comparing with 0 also catches NaN, which dividing by a level of zero could produce.
    for (size_t i = 0; i < left.size(); ++i)
        ASSERT_TRUE (left[i] == 0.0f && right[i] == 0.0f) << i;
}

// Two pointers are passed but a channel count of 1, so the second buffer must stay exactly as it
// was. The check on the left buffer shows that the stage did process something.
TEST (Saturation, MonoLeavesTheSecondBufferAlone)
{
    auto stage = std::make_unique<SaturationStage>();
    stage->prepare (rate);
    stage->setAmount (0.3f);

    std::vector<float> left (1024, 0.5f), right (1024, 0.25f);
    float* channels[] = { left.data(), right.data() };
    stage->process (channels, 1, 1024);

    EXPECT_EQ (right, std::vector<float> (1024, 0.25f));
    EXPECT_NE (left, std::vector<float> (1024, 0.5f));
}

TEST (Saturation, RecoversWithinABlockAfterNonFiniteInput)
{
    for (const auto bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        auto stage = std::make_unique<SaturationStage>();
        stage->prepare (rate);
        stage->setAmount (0.5f);

        std::vector<float> left (512), right (512);
        float* channels[] = { left.data(), right.data() };
        // Counts samples across blocks, so the sine runs on without a jump at the block edges.
        auto fill = [&] (int block)
        {
            for (int i = 0; i < 512; ++i)
                left[(size_t) i] = right[(size_t) i] = 0.5f * (float) std::sin (6.283185307179586 * 440.0 * (block * 512 + i) / rate);
        };

        fill (0);
        // Only one sample in one channel is spoiled. The output of this block is not checked, but
        // from the next block on both channels must be finite throughout.
        left[100] = bad;
        stage->process (channels, 2, 512);

        for (int block = 1; block < 20; ++block)
        {
            fill (block);
            stage->process (channels, 2, 512);

            for (int i = 0; i < 512; ++i)
                ASSERT_TRUE (std::isfinite (left[(size_t) i]) && std::isfinite (right[(size_t) i])) << "block " << block;
        }

        // Finite output is not enough: the last block must be back at the normal -1.82 dB for this
        // amount. It holds more than four periods of 440 Hz, so its peak is a fair measure.
        auto peak = 0.0f;
        for (auto x : left)
            peak = std::max (peak, std::abs (x));
        EXPECT_NEAR (20.0f * std::log10 (peak / 0.5f), -1.82f, 0.15f);
    }
}

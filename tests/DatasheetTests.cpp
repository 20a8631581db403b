#include "tools/render/Datasheet.h"

#include <gtest/gtest.h>

namespace
{
    RenderOptions settings (bool limit, float thresholdDb, float inputGainDb = 0.0f, float makeupDb = 0.0f)
    {
        RenderOptions options;
        options.limitMode = limit;
        options.thresholdDb = thresholdDb;
        options.inputGainDb = inputGainDb;
        options.makeupDb = makeupDb;
        return options;
    }

    DatasheetData measure (const RenderOptions& options)
    {
        DatasheetData data;
        juce::String error;
        EXPECT_TRUE (measureDatasheet (options, data, error)) << error;
        return data;
    }
}

TEST (Datasheet, StaticCurveFollowsTheComputedCurve)
{
    struct Case { bool limit; float thresholdDb, inputGainDb, makeupDb; };
    const Case cases[] = {
        { true, -24.0f, 0.0f, 0.0f },
        { true, -12.0f, 6.0f, 3.0f },
        { false, -24.0f, 0.0f, 0.0f },
        { false, -12.0f, -6.0f, 6.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.limit ? "limit" : "compress") + " at " + juce::String (c.thresholdDb) + " dB, input "
                      + juce::String (c.inputGainDb) + " dB, make-up " + juce::String (c.makeupDb) + " dB");
        const auto curve = measure (settings (c.limit, c.thresholdDb, c.inputGainDb, c.makeupDb)).staticCurve;
        ASSERT_EQ (curve.inputDb.size(), 67u);

        for (size_t i = 0; i < curve.inputDb.size(); ++i)
        {
            const auto error = curve.outputDb[i] - curve.computedDb[i];
            const auto atCompressor = curve.inputDb[i] + c.inputGainDb;
            // A sine's level falls between its peaks, and in compress mode the gain recovers a little
            // there: deep in the curve it settles up to about 0.6 dB above the constant-peak curve.
            const auto allowedAbove = c.limit || atCompressor <= c.thresholdDb + 3.0f ? 0.1f : 0.75f;
            EXPECT_GE (error, -0.1f) << "at " << curve.inputDb[i] << " dBFS";
            EXPECT_LE (error, allowedAbove) << "at " << curve.inputDb[i] << " dBFS";
        }

        ASSERT_TRUE (curve.reduces);
        EXPECT_GE (curve.kneeStartDb, c.thresholdDb - c.inputGainDb);
        EXPECT_LE (curve.kneeStartDb, c.thresholdDb - c.inputGainDb + 2.0f);
        if (c.limit)
            EXPECT_NEAR (curve.ratio, 20.0f, 1.0f);
        else
            EXPECT_GT (curve.ratio, 3.0f);
    }
}

TEST (Datasheet, NothingAboveTheThresholdMeasuresNoRatioOrTimes)
{
    const auto data = measure (settings (false, 0.0f, -12.0f));
    EXPECT_FALSE (data.staticCurve.reduces);
    ASSERT_EQ (data.timeResponses.size(), 3u);
    for (const auto& r : data.timeResponses)
    {
        EXPECT_LT (r.attack.to63Ms, 0.0f);
        EXPECT_LT (r.release.to90Ms, 0.0f);
    }
}

TEST (Datasheet, MeasuredLatencyIsTheReportedOneAndBypassNullsExactly)
{
    auto distorted = settings (true, -24.0f, 12.0f, 6.0f);
    distorted.thdPercent = 100.0f;
    auto saturatedPreset = RenderOptions();
    saturatedPreset.preset = "Saturated Compression";

    // The distortion's oversampling filters delay the click a few samples more, unreported by design.
    const std::pair<RenderOptions, bool> cases[] = {
        { RenderOptions(), false },
        { settings (false, -24.0f), false },
        { distorted, true },
        { saturatedPreset, true },
    };

    for (const auto& [options, saturating] : cases)
    {
        SCOPED_TRACE (saturating ? "with distortion" : "without distortion");
        const auto latency = measure (options).latency;
        EXPECT_GT (latency.reportedSamples, 0);
        if (saturating)
        {
            EXPECT_GT (latency.measuredSamples, latency.reportedSamples);
            EXPECT_LE (latency.measuredSamples, latency.reportedSamples + 16);
        }
        else
        {
            EXPECT_EQ (latency.measuredSamples, latency.reportedSamples);
        }
        EXPECT_EQ (latency.bypassMaxDifference, 0.0);
    }
}

TEST (Datasheet, LimitAttacksFasterThanCompressAndReleaseQuickensWithTheRate)
{
    for (const auto threshold : { -24.0f, -12.0f })
    {
        SCOPED_TRACE (threshold);
        const auto compress = measure (settings (false, threshold)).timeResponses;
        const auto limit = measure (settings (true, threshold)).timeResponses;
        ASSERT_EQ (compress.size(), 3u);
        ASSERT_EQ (limit.size(), 3u);

        for (size_t r = 0; r < compress.size(); ++r)
        {
            SCOPED_TRACE (compress[r].sampleRate);
            EXPECT_GT (limit[r].attack.to63Ms, 0.0f);
            EXPECT_LT (limit[r].attack.to63Ms, compress[r].attack.to63Ms);
            EXPECT_LT (limit[r].attack.to90Ms, compress[r].attack.to90Ms);
            EXPECT_LE (compress[r].attack.to63Ms, compress[r].attack.to90Ms);
            EXPECT_LT (compress[r].release.to63Ms, compress[r].release.to90Ms);
        }

        // The release constants are fixed in samples at 44.1 kHz, so they run faster in time at higher rates.
        for (const auto& mode : { compress, limit })
        {
            EXPECT_GT (mode[0].release.to63Ms, mode[1].release.to63Ms);
            EXPECT_GT (mode[1].release.to63Ms, mode[2].release.to63Ms * 1.3f);
        }
    }
}

TEST (Datasheet, APresetThatDoesNotLoadIsAnError)
{
    RenderOptions options;
    options.preset = "No Such Preset";
    DatasheetData data;
    juce::String error;
    EXPECT_FALSE (measureDatasheet (options, data, error));
    EXPECT_TRUE (error.isNotEmpty());
}

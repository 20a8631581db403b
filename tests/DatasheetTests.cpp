/*
 * Runs the datasheet measurements on chosen settings and holds the results against values known by
 * other means: a computed curve, a mathematical model of the high-passes, or figures worked out by
 * hand. Datasheet tests build a RenderOptions, most pass it through measure(), and then look at
 * one section of the returned data. The tone analysis test instead feeds synthetic waves straight
 * to the analysis functions, and the JSON test fills the data by hand. Tests share no state, so
 * they can run in any order. Sizes are asserted before elements are indexed, and SCOPED_TRACE
 * names the case that failed.
 */
#include "tools/datasheet/measure/Datasheet.h"
#include "tools/datasheet/measure/ToneAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>

namespace
{
    // The remaining options keep their defaults. A threshold passed here always counts as set,
    // even 0 dB, and the aliasing test tells these options from the built-in ones by has_value().
    RenderOptions settings (bool limit, float thresholdDb, float inputGainDb = 0.0f, float makeupDb = 0.0f)
    {
        RenderOptions options;
        options.limitMode = limit;
        options.thresholdDb = thresholdDb;
        options.inputGainDb = inputGainDb;
        options.makeupDb = makeupDb;
        return options;
    }

    // A failure is recorded with its error text but the data is still returned, since a fatal
    // ASSERT cannot be used in a function that returns a value. A test must therefore assert a
    // vector's size before indexing it.
    DatasheetData measure (const RenderOptions& options)
    {
        DatasheetData data;
        juce::String error;
        EXPECT_TRUE (measureDatasheet (options, data, error)) << error;
        return data;
    }

    /** Both 20 Hz high-passes as designed: six bilinear second-order Butterworth sections in series. */
    std::complex<double> highPassesAt (double hz, double sampleRate)
    {
        // The tangent prewarps the cutoff, so that after the bilinear transform each section is 3
        // dB down at exactly 20 Hz at any sample rate.
        const auto n = std::tan (juce::MathConstants<double>::pi * 20.0 / sampleRate);
        const auto c1 = 1.0 / (1.0 + std::sqrt (2.0) * n + n * n);
        // This is one sample of delay at hz, a point on the unit circle. At 0 Hz it is 1, which
        // makes the numerator below zero: DC is blocked completely.
        const auto z1 = std::polar (1.0, -juce::MathConstants<double>::twoPi * hz / sampleRate);
        const auto section = c1 * (1.0 - 2.0 * z1 + z1 * z1)
                             / (1.0 + 2.0 * c1 * (n * n - 1.0) * z1 + c1 * (1.0 - std::sqrt (2.0) * n + n * n) * z1 * z1);
        // The sections are identical, so the sixth power puts them in series. Decibels and phase
        // multiply by six: 3.01 dB down at 20 Hz becomes about 18.06 dB. The argument of the
        // result is wrapped to half a turn either way, so phases have to be compared modulo 360
        // degrees.
        return std::pow (section, 6);
    }

    double highPassesDb (double hz) { return 20.0 * std::log10 (std::abs (highPassesAt (hz, 48000.0))); }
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
            // The threshold applies after the input gain, so the looser limit has to be chosen on
            // this level. With threshold -12 dB and input -6 dB in compress mode, an input of -3
            // dBFS arrives at -9 dB and is still held to 0.1 dB; anything louder may lie 0.75 dB
            // above.
            const auto atCompressor = curve.inputDb[i] + c.inputGainDb;
            // A sine's level falls between its peaks, and in compress mode the gain recovers a little
            // there: deep in the curve it settles up to about 0.6 dB above the constant-peak curve.
            const auto allowedAbove = c.limit || atCompressor <= c.thresholdDb + 3.0f ? 0.1f : 0.75f;
            EXPECT_GE (error, -0.1f) << "at " << curve.inputDb[i] << " dBFS";
            EXPECT_LE (error, allowedAbove) << "at " << curve.inputDb[i] << " dBFS";
        }

        // The knee and the ratio are read only once reduction was found; a curve that never
        // reduces has neither to check.
        ASSERT_TRUE (curve.reduces);
        // The knee is given on the input scale, before the input gain. Threshold -12 dB with input
        // +6 dB must start to reduce between -18 and -16 dBFS; make-up gain does not enter.
        EXPECT_GE (curve.kneeStartDb, c.thresholdDb - c.inputGainDb);
        EXPECT_LE (curve.kneeStartDb, c.thresholdDb - c.inputGainDb + 2.0f);
        if (c.limit)
            EXPECT_NEAR (curve.ratio, 20.0f, 1.0f);
        else
            EXPECT_GT (curve.ratio, 3.0f);
        // The nominal ratio follows from the mode alone and is compared exactly, while the
        // measured one above gets a tolerance or just a lower bound.
        EXPECT_EQ (curve.nominalRatio, c.limit ? 20.0f : 4.0f);
    }
}

TEST (Datasheet, TheBurstStepsOverTheThresholdWhateverItIs)
{
    struct Case { const char* name; RenderOptions options; float lowDb, highDb; };
    // The burst is centred on the input level that reaches the threshold, 20 dB to either side.
    // For limit at -24 dB with input +12 dB that level is -24 - 12 = -36 dB, giving -56 and -16
    // dB.
    const Case cases[] = {
        { "the built-in defaults", RenderOptions(), -20.0f, 20.0f },
        { "threshold 0 dB, input -12 dB", settings (false, 0.0f, -12.0f), -8.0f, 32.0f },
        { "limit at -24 dB, input +12 dB", settings (true, -24.0f, 12.0f), -56.0f, -16.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto data = measure (c.options);
        EXPECT_FLOAT_EQ (data.burst.lowDb, c.lowDb);
        EXPECT_FLOAT_EQ (data.burst.highDb, c.highDb);
        // There is one response for each sample rate. Without this check an empty list would skip
        // the loop and pass.
        ASSERT_EQ (data.timeResponses.size(), 3u);
        for (const auto& r : data.timeResponses)
        {
            SCOPED_TRACE (r.sampleRate);
            EXPECT_GT (r.attack.to63Ms, 0.0f);
            EXPECT_GT (r.attack.to90Ms, r.attack.to63Ms);
            EXPECT_GT (r.release.to63Ms, 0.0f);
            EXPECT_GT (r.release.to90Ms, r.release.to63Ms);
        }
    }
}

TEST (Datasheet, NothingAboveTheThresholdMeasuresNoRatio)
{
    // With 12 dB taken off at the input, a tone would need +12 dBFS to reach the 0 dB threshold.
    // The nominal ratio is still reported, as it comes from the mode and not from the curve.
    const auto curve = measure (settings (false, 0.0f, -12.0f)).staticCurve;
    EXPECT_FALSE (curve.reduces);
    EXPECT_EQ (curve.nominalRatio, 4.0f);
}

TEST (Datasheet, FrequencyResponseIsTheTwoHighPassesMeasuredThroughTheProcessor)
{
    auto saturating = RenderOptions();
    saturating.thdPercent = 50.0f;

    // The saturation's level follower bends the lowest octaves a little (a tenth of a dB or two);
    // its oversampling filters' delay is left out of the phase, which only the linear cases check.
    struct Case { const char* name; RenderOptions options; double magnitudeDb; bool checkPhase; };
    const Case cases[] = {
        { "the built-in defaults", RenderOptions(), 0.05, true },
        { "limit at -24 dB, input +12 dB, make-up 6 dB", settings (true, -24.0f, 12.0f, 6.0f), 0.05, true },
        { "THD 50 %", saturating, 0.4, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto r = measure (c.options).frequencyResponse;
        ASSERT_GE (r.hz.size(), 140u);
        EXPECT_FLOAT_EQ (r.hz.front(), 5.0f);
        EXPECT_GT (r.hz.back(), 23000.0f);
        EXPECT_LT (r.hz.back(), 24000.0f);
        EXPECT_LE (r.levelDb, -20.0f);
        // The loop below uses one index for all three vectors.
        ASSERT_EQ (r.magnitudeDb.size(), r.hz.size());
        ASSERT_EQ (r.phaseDegrees.size(), r.hz.size());

        for (size_t i = 0; i < r.hz.size(); ++i)
        {
            const auto expected = highPassesAt (r.hz[i], r.sampleRate);
            const auto expectedDb = 20.0 * std::log10 (std::abs (expected));
            // Tones too weak to compare are skipped: the model is about 145 dB down at 5 Hz and
            // passes -60 dB near 11.5 Hz. Above 20 kHz nothing is compared either.
            if (expectedDb < -60.0 || r.hz[i] > 20000.0f)
                continue;
            SCOPED_TRACE (r.hz[i]);
            // Deep in the slope (72 dB an octave) single-precision coefficients shift it by a few hundredths of a percent.
            EXPECT_NEAR (r.magnitudeDb[i], expectedDb, c.magnitudeDb + (expectedDb < -20.0 ? 0.25 : 0.0));
            if (c.checkPhase)
            {
                // Both phases are wrapped, so nearly equal angles can differ by almost a turn.
                // With 179.6 measured and -179.8 expected the plain difference is 359.4 degrees,
                // and the remainder brings it to -0.6.
                const auto difference = std::remainder ((double) r.phaseDegrees[i] - juce::radiansToDegrees (std::arg (expected)), 360.0);
                EXPECT_NEAR (difference, 0.0, 1.0);
            }
        }

        // Where the response comes within 3 dB of the passband: about 33.8 Hz at 48 kHz.
        auto low = 20.0, high = 100.0;
        // Bisection works because the model rises steadily from -18 dB at 20 Hz to almost 0 dB at
        // 100 Hz, so the crossing stays between the two ends. The first midpoint, 60 Hz, is above
        // -3 dB and becomes the new high; 20 halvings bring the 80 Hz span under the limit.
        while (high - low > 1.0e-4)
            (highPassesDb ((low + high) / 2.0) < -3.0 ? low : high) = (low + high) / 2.0;
        EXPECT_NEAR (r.lowMinus3DbHz, low, c.checkPhase ? 0.1 : 0.5);

        const auto at20 = nearestTone (r, 20.0f), at100 = nearestTone (r, 100.0f);
        // The nearest tone must be the exact frequency, or the fixed figures that follow would not
        // apply.
        EXPECT_FLOAT_EQ (r.hz[at20], 20.0f);
        EXPECT_NEAR (r.magnitudeDb[at20], -18.0f, 0.5f);
        EXPECT_FLOAT_EQ (r.hz[at100], 100.0f);
        if (c.checkPhase)
        {
            // Each section leads by about 16.4 degrees at 100 Hz, and six of them make 98.5.
            EXPECT_NEAR (r.phaseDegrees[at100], 98.5f, 0.3f);
            // A negative frequency means that no upper -3 dB point was found.
            EXPECT_LT (r.highMinus3DbHz, 0.0f) << "flat up to half the rate";
        }
    }
}

TEST (Datasheet, TheNullAtTheSettingsGivenLeavesOnlyTheHighPassesPhase)
{
    // Under the threshold the gains only scale the tone; what is left is its turn by the high-passes.
    for (const auto& options : { RenderOptions(), settings (false, -18.0f, 0.0f, 6.0f), settings (true, -24.0f, 12.0f, 12.0f) })
    {
        const auto data = measure (options);
        SCOPED_TRACE (data.settings);
        // The null is taken at the burst's lower level, 20 dB under the point where the threshold
        // is reached, so gain reduction plays no part.
        EXPECT_FLOAT_EQ (data.latency.settingsInputDb, data.burst.lowDb);
        const auto turn = std::arg (highPassesAt (1000.0, 48000.0));
        // Two equal sines an angle apart leave a difference of twice the sine of half that angle.
        // The high-passes turn 1 kHz by about 0.169 radians, which leaves about -15.4 dB. No gain
        // appears in the formula, so the figure must hold for each make-up setting.
        EXPECT_NEAR (data.latency.settingsMaxDifferenceDb, 20.0 * std::log10 (2.0 * std::sin (std::abs (turn) / 2.0)), 0.2);
    }

    // Bypassed, the gains do not act and nothing turns the tone.
    auto bypassed = settings (false, -18.0f, 6.0f, 6.0f);
    bypassed.bypass = true;
    // Minus infinity is the decibel value of a difference of exactly zero; a single differing bit
    // would give a finite number.
    EXPECT_EQ (measure (bypassed).latency.settingsMaxDifferenceDb, -std::numeric_limits<double>::infinity());
}

TEST (Datasheet, MeasuredLatencyIsTheReportedOneAndBypassNullsExactly)
{
    auto distorted = settings (true, -24.0f, 12.0f, 6.0f);
    distorted.thdPercent = 100.0f;
    auto saturatedPreset = RenderOptions();
    saturatedPreset.preset = "Saturated Compression";

    // The distortion's oversampling filters delay the click no more than it is reported.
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
        // This keeps the comparison below from being met by two zeros.
        EXPECT_GT (latency.reportedSamples, 0);
        EXPECT_EQ (latency.measuredSamples, latency.reportedSamples);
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

        // The same index stands for the same sample rate in both modes, so like is compared with
        // like.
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
            // The responses are expected in order of rising sample rate. A release of 4410
            // samples, for example, lasts 100 ms at 44.1 kHz but 50 ms at 88.2 kHz.
            EXPECT_GT (mode[0].release.to63Ms, mode[1].release.to63Ms);
            EXPECT_GT (mode[1].release.to63Ms, mode[2].release.to63Ms * 1.3f);
        }
    }
}

TEST (Datasheet, APresetThatDoesNotLoadIsAnError)
{
    // measureDatasheet is called directly because measure() would count the expected failure as a
    // test failure.
    RenderOptions options;
    options.preset = "No Such Preset";
    DatasheetData data;
    juce::String error;
    EXPECT_FALSE (measureDatasheet (options, data, error));
    EXPECT_TRUE (error.isNotEmpty());
}

TEST (ToneAnalysis, SeparatesTheToneFromWhatWasAdded)
{
    constexpr int length = 4800, cycles = 100; // 1 kHz at 48 kHz for 0.1 s
    // A whole number of cycles fits the window for every component used here, so each falls in a
    // single bin of 10 Hz and does not leak into others.
    auto wave = [] (double cyclesPerWindow, int i) { return std::sin (juce::MathConstants<double>::twoPi * cyclesPerWindow * i / length); };

    struct Case { const char* name; double dc, second, other; float thdPlusNoiseDb; };
    // Expected values are relative to the 0.5 tone: 0.005 / 0.5 = 0.01 is -40 dB, and 0.001 / 0.5
    // = 0.002 is -53.98 dB. The -200 entries mark cases with nothing added that counts.
    const Case cases[] = {
        { "pure", 0.0, 0.0, 0.0, -200.0f },
        { "DC is not distortion", 0.1, 0.0, 0.0, -200.0f },
        { "second harmonic 40 dB down", 0.0, 0.005, 0.0, -40.0f },
        { "a tone between harmonics 54 dB down", 0.0, 0.0, 0.001, -53.98f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::vector<float> x (length);
        for (int i = 0; i < length; ++i)
            x[(size_t) i] = (float) (c.dc + 0.5 * wave (cycles, i) + c.second * wave (2 * cycles, i) + c.other * wave (123, i));

        const auto thdn = toneAnalysis::thdPlusNoiseDb (x.data(), length, cycles);
        if (c.thdPlusNoiseDb <= -200.0f)
            EXPECT_LT (thdn, -120.0f); // what single-precision samples leave
        else
            EXPECT_NEAR (thdn, c.thdPlusNoiseDb, 0.01f);

        const auto spectrum = toneAnalysis::spectrumDb (x.data(), length);
        // Bins run from DC up to and including half the sample rate: 2401 for 4800 samples.
        ASSERT_EQ (spectrum.size(), (size_t) length / 2 + 1);
        // The spectrum reads peak amplitude, with 1.0 as 0 dB, so the 0.5 tone shows as -6.02 dB.
        EXPECT_NEAR (spectrum[100], -6.02f, 0.01f);
        if (c.second > 0.0) { EXPECT_NEAR (spectrum[200], -46.02f, 0.01f); }
        if (c.other > 0.0) { EXPECT_NEAR (spectrum[123], -60.0f, 0.01f); }
        // DC has no mirrored negative frequency, so it must not be doubled as the other bins are:
        // 0.1 reads -20 dB, not -14.
        if (c.dc > 0.0) { EXPECT_NEAR (spectrum[0], -20.0f, 0.01f); }
        EXPECT_LT (spectrum[150], -120.0f);
    }

    const std::vector<float> silence (length, 0.0f);
    // Silence has no tone to divide by and no logarithm, so both functions return their floor of
    // -200 dB.
    EXPECT_EQ (toneAnalysis::thdPlusNoiseDb (silence.data(), length, cycles), -200.0f);
    EXPECT_EQ (toneAnalysis::spectrumDb (silence.data(), length)[100], -200.0f);
}

TEST (Datasheet, DistortionRisesWithThdAndKeepsToItsLevel)
{
    RenderOptions options; // the compressor stays idle: the distortion alone
    options.thdPercent = 50.0f;
    const auto d = measure (options).distortion;
    ASSERT_EQ (d.curves.size(), 4u);
    ASSERT_EQ (d.inputDb.size(), 67u);
    // A negative percentage marks the curve measured with the options as given; the other three
    // are off, 50 % and 100 %.
    EXPECT_LT (d.curves[0].thdPercent, 0.0f);
    EXPECT_EQ (d.curves[0].thdPlusNoiseDb, d.curves[2].thdPlusNoiseDb) << "as set is THD 50 %";

    const auto& off = d.curves[1].thdPlusNoiseDb;
    const auto& half = d.curves[2].thdPlusNoiseDb;
    const auto& full = d.curves[3].thdPlusNoiseDb;
    for (size_t i = 0; i < d.inputDb.size(); ++i)
    {
        SCOPED_TRACE (d.inputDb[i]);
        EXPECT_LT (off[i], -55.0f);
        // The saturation follows the level, so its distortion is the same at any level.
        EXPECT_NEAR (half[i], half.front(), 0.5f);
        EXPECT_NEAR (full[i], full.front(), 0.5f);
        EXPECT_GT (full[i], half[i] + 2.0f);
        EXPECT_GT (half[i], off[i] + 20.0f);
    }

    // The spectrum of one level agrees with the level and THD+N measured apart from it.
    const auto step = (size_t) (d.spectrumInputDb - d.inputDb.front());
    // Entry 0 is the tone itself and the rest are its harmonics, whose levels are taken relative
    // to it before their powers are added.
    ASSERT_EQ (d.harmonicsDb.size(), 10u);
    double harmonicPower = 0.0;
    for (size_t h = 1; h < d.harmonicsDb.size(); ++h)
        harmonicPower += std::pow (10.0, (d.harmonicsDb[h] - d.harmonicsDb[0]) / 10.0);
    // The index into the curve is a difference in dB, which is right only while the input levels
    // are 1 dB apart.
    EXPECT_NEAR (10.0 * std::log10 (harmonicPower), half[step], 0.5);
    EXPECT_NEAR (d.binHz, 10.0, 1.0e-9);
}

TEST (Datasheet, TheSweepDistortsFullyAndOversamplingKeepsAliasesOutOfTheAudibleBand)
{
    // The second case sets a threshold, so the 50 dB alias limit in the loop applies to the first
    // case alone.
    for (const auto& options : { RenderOptions(), settings (false, -24.0f) })
    {
        const auto a = measure (options).aliasing;
        ASSERT_GE (a.toneHz.size(), 50u);
        EXPECT_NEAR (a.toneHz.front(), 1000.0f, 10.0f);
        EXPECT_LE (a.toneHz.back(), 20000.0f);
        EXPECT_GT (a.toneHz.back(), 19900.0f);
        EXPECT_EQ (a.spectraDb.size(), a.toneHz.size());

        for (size_t i = 0; i < a.toneHz.size(); ++i)
        {
            SCOPED_TRACE (a.toneHz[i]);
            if (i > 0) { EXPECT_GT (a.toneHz[i], a.toneHz[i - 1]); }
            // THD 100 % whatever the settings: a third harmonic about 15 dB down while it stays under half the rate.
            if (a.toneHz[i] * 3.0f < 23000.0f) { EXPECT_GT (a.largestHarmonicDb[i], a.toneDb[i] - 20.0f); }
            // Without the oversampling the fifth and seventh harmonics would fold back into the band some 30 to 40 dB down.
            if (a.toneHz[i] <= 10000.0f && ! options.thresholdDb.has_value()) { EXPECT_LT (a.largestAudibleOtherDb[i], a.toneDb[i] - 50.0f); }
            // The audible components are a subset of all the others, so their maximum cannot be
            // the larger one.
            EXPECT_LE (a.largestAudibleOtherDb[i], a.largestOtherDb[i]);
        }
    }
}

TEST (Datasheet, JsonKeepsSmallDifferencesAndWritesRoundedNumbersShort)
{
    DatasheetData data;
    // The last value rounds to zero at three decimals and must be written as 0, without a minus
    // sign. That is why the text itself is searched: parsed numbers would not show the difference.
    data.staticCurve.outputDb = { -9.511f, 0.25f, -0.0004f };
    data.latency.bypassMaxDifference = 1.0e-7; // a near miss must not read as an exact null
    // JSON has no infinity or NaN, so both are written as null, which parses to a void var.
    data.latency.neutralMaxDifferenceDb = -std::numeric_limits<double>::infinity();
    data.frequencyResponse.phaseDegrees = { std::numeric_limits<float>::quiet_NaN(), 98.5f };
    const auto text = datasheetJson (data);

    EXPECT_TRUE (text.contains ("[-9.511, 0.25, 0]")) << text;
    const auto parsed = juce::JSON::parse (text);
    EXPECT_DOUBLE_EQ ((double) parsed["latencyAndNull"]["bypassMaxDifference"], 1.0e-7);
    EXPECT_TRUE (parsed["latencyAndNull"]["neutralMaxDifferenceDb"].isVoid());
    EXPECT_TRUE (text.contains ("\"phaseDegrees\": [null, 98.5]")) << "a phase too far down to read is left out";
}

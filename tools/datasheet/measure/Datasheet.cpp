/*
 * Runs test tones through freshly set up processors and reduces the output to level, slope,
 * distortion, latency and null figures. measureDatasheet() renders one stepped sine, from which
 * both the static curve and the distortion at the given settings are read, and derives the burst
 * levels that later measurements take as input. Rate, step length and settled window must agree,
 * or readings fall on the wrong step. The first failure ends the run and may leave the result
 * partly filled.
 */
#include "Datasheet.h"
#include "DatasheetRun.h"
#include "ToneAnalysis.h"

#include "tools/render/Renderer.h"
#include "product/KT40AudioProcessor.h"
#include "product/ParameterIds.h"

#include <cmath>
#include <limits>

namespace
{
    using namespace datasheetRun;
    using namespace datasheetSignals;

    constexpr double staticRate = 48000.0, toneHz = 1000.0;
    // The look-ahead lets each step's gain act on the 10 ms before it: the settled window ends earlier.
    constexpr double stepSeconds = 0.5, settledSeconds = 0.1, beforeNextStep = 0.02;
    constexpr float lowestDb = -60.0f, highestDb = 6.0f;

    struct GivenSettings
    {
        float thresholdDb = 0.0f, inputGainDb = 0.0f, makeupDb = 0.0f;
        bool limit = false, bypass = false;
    };

    /** What the preset and the options left the processor at. */
    GivenSettings givenSettings (KT40AudioProcessor& processor)
    {
        auto real = [&] (const juce::String& id) { return processor.state.findParameter (id)->getRealValue(); };
        // The parameter runs against the threshold: a value of -10 gives a threshold of -14 dB,
        // and -24 gives 0 dB. Switches count as on at any value but zero.
        return { -24.0f - real (ParameterIds::thresh), real (ParameterIds::input), real (ParameterIds::makeup),
                 real (ParameterIds::limit) != 0.0f, real ("bypass") != 0.0f };
    }

    int staticSteps() { return (int) (highestDb - lowestDb) + 1; }
    juce::int64 stepFrames() { return (juce::int64) (stepSeconds * staticRate); }
    float stepInputDb (int step) { return lowestDb + (float) step; }

    /** The 1 kHz sine stepped from the lowest to the highest level, run through; latency removed. */
    std::vector<float> steppedSineOutput (KT40AudioProcessor& processor)
    {
        const auto frames = stepFrames();
        // Integer division turns a frame into its step: frames 0 to 23999 play at -60 dB, frame
        // 24000 starts -59 dB, and the last of the 1,608,000 frames still falls in step 66.
        const auto input = sine (staticRate, toneHz, frames * staticSteps(),
                                 [=] (juce::int64 i) { return (double) stepInputDb ((int) (i / frames)); });
        return runThrough (processor, input, true);
    }

    /** Where a step's settled part starts: its last 0.1 s (a whole number of cycles) before the next step acts. */
    juce::int64 settledStart (int step)
    {
        // Step 0 ends at frame 24000; less 960 and 4800 frames, its window is 18240 to 23039,
        // which leaves 20 ms before the next level.
        return (step + 1) * stepFrames() - (juce::int64) (beforeNextStep * staticRate) - (juce::int64) (settledSeconds * staticRate);
    }

    // 4800 frames hold exactly 100 cycles, so the RMS has no partial cycle in it and the tone
    // falls on the centre of bin 100 in a transform of this length.
    constexpr int settledFrames = (int) (settledSeconds * staticRate);
    constexpr int settledCycles = (int) (settledSeconds * toneHz);

    // Takes a level per step, then finds the first step with reduction, then the slope and the
    // knee's end. Values are appended, so the curve must arrive empty, and the output must span
    // all the steps.
    void measureStaticCurve (KT40AudioProcessor& processor, const std::vector<float>& output, StaticCurveData& curve)
    {
        const auto steps = staticSteps();
        const auto computed = computedTransferDb (processor);

        curve.sampleRate = staticRate;
        for (int s = 0; s < steps; ++s)
        {
            double sum = 0.0;
            const auto start = settledStart (s);
            for (auto i = start; i < start + settledFrames; ++i)
                sum += (double) output[(size_t) i] * (double) output[(size_t) i];

            const auto inDb = stepInputDb (s);
            curve.inputDb.push_back (inDb);
            // As the peak of a sine with this RMS, on the same scale as the input.
            curve.outputDb.push_back (toDb (std::sqrt (2.0 * sum / (double) settledFrames)));
            curve.computedDb.push_back (computed (inDb));
        }

        // Reduction measured against the line the quietest step lies on.
        const auto offset = curve.outputDb.front() - curve.inputDb.front();
        // A constant gain cancels out: if -60 dB comes out at -57, the offset is 3, and -10 dB
        // coming out at -9 counts as 2 dB of reduction.
        auto reduction = [&] (size_t i) { return curve.inputDb[i] + offset - curve.outputDb[i]; };
        size_t start = 0;
        while (start < curve.inputDb.size() && reduction (start) < 0.1f)
            ++start;

        // Reduction that is absent, or starts at the very last step, leaves too few points for a
        // slope; reduces stays false, and ratio and knee keep their zeros.
        if (start >= curve.inputDb.size() - 1)
            return;

        curve.reduces = true;
        curve.kneeStartDb = curve.inputDb[start];

        // The slope well above the knee (2 dB wide): a least-squares line through the points 4 dB or more above its start.
        auto first = std::min (start + 4, curve.inputDb.size() - 2);
        double sx = 0, sy = 0, sxx = 0, sxy = 0;
        // At least two different input levels remain, so the divisor below cannot be zero. A knee
        // starting at step 40 (-20 dB) gives a line through steps 44 to 66, 23 points.
        const auto count = (double) (curve.inputDb.size() - first);
        for (auto i = first; i < curve.inputDb.size(); ++i)
        {
            sx += curve.inputDb[i];
            sy += curve.outputDb[i];
            sxx += (double) curve.inputDb[i] * curve.inputDb[i];
            sxy += (double) curve.inputDb[i] * curve.outputDb[i];
        }
        const auto slope = (count * sxy - sx * sy) / (count * sxx - sx * sx);
        // A slope of 0.25 dB out per dB in becomes 4:1. A flat or falling line has no usable ratio
        // and is stored as 0.
        curve.ratio = slope > 1.0e-6 ? (float) (1.0 / slope) : 0.0f;

        // The knee ends where the rise to the next step comes within 5 % of the fitted slope: for
        // 0.25 that is 0.2375 to 0.2625 dB. The 0.01 keeps some tolerance for nearly flat slopes;
        // without a match the last step is taken.
        auto end = start;
        while (end + 1 < curve.inputDb.size()
               && std::abs ((double) (curve.outputDb[end + 1] - curve.outputDb[end]) - slope) > 0.05 * std::max (slope, 0.01))
            ++end;
        curve.kneeEndDb = curve.inputDb[end];
    }

    constexpr float spectrumInputDb = -6.0f;
    constexpr int harmonicCount = 10;

    std::vector<float> thdPlusNoiseOfSteps (const std::vector<float>& output)
    {
        std::vector<float> values;
        for (int s = 0; s < staticSteps(); ++s)
            values.push_back (toneAnalysis::thdPlusNoiseDb (output.data() + settledStart (s), settledFrames, settledCycles));
        return values;
    }

    // The given settings reuse the output already rendered; each fixed THD needs its own processor
    // and run.
    bool measureDistortion (const RenderOptions& options, const std::vector<float>& givenOutput, DistortionData& d, juce::String& error)
    {
        for (int s = 0; s < staticSteps(); ++s)
            d.inputDb.push_back (stepInputDb (s));
        d.curves.push_back ({ -1.0f, thdPlusNoiseOfSteps (givenOutput) });

        for (const auto thd : { 0.0f, 50.0f, 100.0f })
        {
            auto withThd = options;
            withThd.thdPercent = thd;
            auto processor = freshProcessor (withThd, staticRate, error);
            if (processor == nullptr)
                return false;
            d.curves.push_back ({ thd, thdPlusNoiseOfSteps (steppedSineOutput (*processor)) });
        }

        // -6 - (-60) = 54; the spectrum's level has to be one of the stepped ones for this to hit
        // it.
        const auto step = (int) (spectrumInputDb - lowestDb);
        d.spectrumInputDb = spectrumInputDb;
        d.binHz = staticRate / settledFrames;
        d.spectrumDb = toneAnalysis::spectrumDb (givenOutput.data() + settledStart (step), settledFrames);
        for (int h = 1; h <= harmonicCount; ++h)
        {
            // Bins are 10 Hz apart, so harmonic h of 1 kHz sits at bin 100 h, the tenth at bin
            // 1000. A bin past the spectrum's end gets the same -200 dB that toDb() gives for
            // silence.
            const auto bin = (size_t) (h * settledCycles);
            d.harmonicsDb.push_back (bin < d.spectrumDb.size() ? d.spectrumDb[bin] : -200.0f);
        }
        return true;
    }

    double maxDifference (const std::vector<float>& a, const std::vector<float>& b)
    {
        // Outputs of different length cannot count as equal, so they start from a huge difference
        // instead of 0.
        double most = a.size() == b.size() ? 0.0 : 1.0e9;
        for (size_t i = 0; i < std::min (a.size(), b.size()); ++i)
            most = std::max (most, std::abs ((double) a[i] - (double) b[i]));
        return most;
    }

    bool measureLatencyAndNull (const RenderOptions& options, const BurstLevels& under, LatencyNullData& l, juce::String& error)
    {
        {
            auto processor = freshProcessor (options, staticRate, error);
            if (processor == nullptr)
                return false;

            constexpr int clickAt = 1000;
            std::vector<float> click ((size_t) staticRate / 10, 0.0f);
            click[clickAt] = 0.5f;
            // Uncompensated, so the delay stays visible: a click from frame 1000 that peaks at
            // frame 1480 measures 480 samples.
            const auto raw = runThrough (*processor, click, false);
            l.reportedSamples = processor->getLatencySamples();
            size_t loudest = 0;
            for (size_t i = 1; i < raw.size(); ++i)
                if (std::abs (raw[i]) > std::abs (raw[loudest]))
                    loudest = i;
            l.measuredSamples = (int) loudest - clickAt;
        }

        // A burst at fixed levels for the nulls that do not depend on the settings.
        const auto input = burstSignal (staticRate, { -26.0f, -6.0f });
        {
            auto bypassed = options;
            bypassed.bypass = true;
            auto processor = freshProcessor (bypassed, staticRate, error);
            if (processor == nullptr)
                return false;
            l.bypassMaxDifference = maxDifference (runThrough (*processor, input, true), input);
        }
        {
            // The built-in defaults: threshold 0 dB, no gain, no distortion; the signal stays below the threshold.
            auto processor = freshProcessor ({}, staticRate, error);
            if (processor == nullptr)
                return false;
            const auto difference = maxDifference (runThrough (*processor, input, true), input);
            // toDb() would return -200 for a zero difference; infinity keeps an exact null apart
            // from a tiny one.
            l.neutralMaxDifferenceDb = difference > 0.0 ? (double) toDb (difference) : -std::numeric_limits<double>::infinity();
        }
        {
            // The settings given, under the threshold: only the gains should act, and the high-passes' phase.
            auto processor = freshProcessor (options, staticRate, error);
            if (processor == nullptr)
                return false;
            const auto given = givenSettings (*processor);
            l.settingsInputDb = under.lowDb;
            const auto tone = sine (staticRate, toneHz, (juce::int64) (0.5 * staticRate), [&] (juce::int64) { return (double) under.lowDb; });
            // Read once the high-passes have settled after the tone's start.
            const auto settled = (size_t) (0.3 * staticRate);
            const auto output = runThrough (*processor, tone, true);
            // In bypass the input itself is expected, without the gains. Otherwise the decibels
            // add: 6 and 4 give a factor of about 3.16.
            const auto gain = given.bypass ? 1.0f : (float) fromDb (given.inputGainDb + given.makeupDb);
            std::vector<float> expected, got (output.begin() + (std::ptrdiff_t) settled, output.end());
            for (auto i = settled; i < tone.size(); ++i)
                expected.push_back (tone[i] * gain);
            const auto difference = maxDifference (got, expected);
            // Relative to the expected peak: a difference at -120 dB with a peak at -30 dB reads
            // -90 dB.
            l.settingsMaxDifferenceDb = difference > 0.0 ? (double) (toDb (difference) - toDb (fromDb (under.lowDb) * gain))
                                                         : -std::numeric_limits<double>::infinity();
        }
        return true;
    }
}

// Compares margins, not levels: -85 dB beside a tone at -20 (65 dB down) beats -80 beside -6 (74
// dB down). Ties keep the earlier tone. Empty lists also give 0, so check for them before
// indexing.
size_t closestToTheTone (const AliasingData& a, const std::vector<float>& components)
{
    size_t closest = 0;
    for (size_t i = 1; i < components.size() && i < a.toneDb.size(); ++i)
        if (components[i] - a.toneDb[i] > components[closest] - a.toneDb[closest])
            closest = i;
    return closest;
}

bool measureDatasheet (const RenderOptions& options, DatasheetData& data, juce::String& error)
{
    data = {};
    {
        auto processor = freshProcessor (options, staticRate, error);
        if (processor == nullptr)
            return false;
        data.settings = describeSettings (*processor);
        const auto given = givenSettings (*processor);
        // The threshold as seen at the input: -18 dB with 6 dB of input gain is reached at -24, so
        // the burst runs at -44 and -4.
        data.burst = { given.thresholdDb - given.inputGainDb - burstStepDb, given.thresholdDb - given.inputGainDb + burstStepDb };
        const auto output = steppedSineOutput (*processor);
        measureStaticCurve (*processor, output, data.staticCurve);
        data.staticCurve.nominalRatio = given.limit ? 20.0f : 4.0f; // the modes' slopes by design
        if (! measureDistortion (options, output, data.distortion, error))
            return false;
    }

    // Well under the threshold, and no louder than -20 dBFS.
    const auto responseLevel = std::min (data.burst.lowDb, -burstStepDb);
    return measureTimeResponses (options, data.burst, data.timeResponses, error)
           && measureFrequencyResponse (options, responseLevel, data.frequencyResponse, error)
           && measureAliasing (options, data.aliasing, error)
           && measureLatencyAndNull (options, data.burst, data.latency, error);
}

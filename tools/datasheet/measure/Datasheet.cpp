#include "Datasheet.h"
#include "tools/render/Renderer.h"
#include "ToneAnalysis.h"

#include "product/KT40AudioProcessor.h"

#include <cmath>
#include <functional>
#include <limits>

namespace
{
    using namespace datasheetSignals;

    constexpr double staticRate = 48000.0, toneHz = 1000.0;
    // The look-ahead lets each step's gain act on the 10 ms before it: the settled window ends earlier.
    constexpr double stepSeconds = 0.5, settledSeconds = 0.1, beforeNextStep = 0.02;
    constexpr float lowestDb = -60.0f, highestDb = 6.0f;
    const double timeRates[] = { 44100.0, 48000.0, 96000.0 };

    float toDb (double linear) { return linear > 0.0 ? (float) (20.0 * std::log10 (linear)) : -200.0f; }
    double fromDb (double db) { return std::pow (10.0, db / 20.0); }

    /** A 1 kHz sine whose peak follows levelDb(frame), with a continuous phase. */
    std::vector<float> sine (double sampleRate, juce::int64 length, const std::function<double (juce::int64)>& levelDb)
    {
        std::vector<float> out ((size_t) length);
        for (juce::int64 i = 0; i < length; ++i)
            out[(size_t) i] = (float) (fromDb (levelDb (i)) * std::sin (juce::MathConstants<double>::twoPi * toneHz * (double) i / sampleRate));
        return out;
    }

    std::unique_ptr<KT40AudioProcessor> freshProcessor (const RenderOptions& options, double sampleRate, juce::String& error)
    {
        auto processor = std::make_unique<KT40AudioProcessor>();
        if (! configureProcessor (*processor, options, error))
            return nullptr;
        if (! prepareAsHost (*processor, 2, sampleRate, blockSize))
        {
            error = "the processor refused a stereo layout";
            return nullptr;
        }
        return processor;
    }

    /**
        Runs the input (on both channels) through in small blocks, as a host
        would; onBlock sees the input frame each block ends at. With compensate
        the reported latency is flushed out and cut off the front, so output
        frame i belongs to input frame i; without it the raw output comes back.
    */
    std::vector<float> runThrough (KT40AudioProcessor& processor, const std::vector<float>& input, bool compensate,
                                   const std::function<void (juce::int64)>& onBlock = {})
    {
        const auto length = (juce::int64) input.size();
        const auto latency = compensate ? (juce::int64) processor.getLatencySamples() : 0;
        const auto total = length + latency;

        std::vector<float> out;
        out.reserve (input.size());
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        juce::ScopedNoDenormals noDenormals;

        for (juce::int64 pos = 0; pos < total; pos += blockSize)
        {
            const auto n = (int) std::min<juce::int64> (blockSize, total - pos);
            block.setSize (2, n, false, false, true);
            for (int k = 0; k < n; ++k)
            {
                const auto x = pos + k < length ? input[(size_t) (pos + k)] : 0.0f;
                block.setSample (0, k, x);
                block.setSample (1, k, x);
            }

            processor.processBlock (block, midi);

            if (onBlock)
                onBlock (pos + n);

            for (int k = 0; k < n; ++k)
            {
                const auto frame = pos + k - latency;
                if (frame >= 0 && frame < length)
                    out.push_back (block.getSample (0, k));
            }
        }
        return out;
    }

    int staticSteps() { return (int) (highestDb - lowestDb) + 1; }
    juce::int64 stepFrames() { return (juce::int64) (stepSeconds * staticRate); }
    float stepInputDb (int step) { return lowestDb + (float) step; }

    /** The 1 kHz sine stepped from the lowest to the highest level, run through; latency removed. */
    std::vector<float> steppedSineOutput (KT40AudioProcessor& processor)
    {
        const auto frames = stepFrames();
        const auto input = sine (staticRate, frames * staticSteps(),
                                 [=] (juce::int64 i) { return (double) stepInputDb ((int) (i / frames)); });
        return runThrough (processor, input, true);
    }

    /** Where a step's settled part starts: its last 0.1 s (a whole number of cycles) before the next step acts. */
    juce::int64 settledStart (int step)
    {
        return (step + 1) * stepFrames() - (juce::int64) (beforeNextStep * staticRate) - (juce::int64) (settledSeconds * staticRate);
    }

    constexpr int settledFrames = (int) (settledSeconds * staticRate);
    constexpr int settledCycles = (int) (settledSeconds * toneHz);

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
        auto reduction = [&] (size_t i) { return curve.inputDb[i] + offset - curve.outputDb[i]; };
        size_t start = 0;
        while (start < curve.inputDb.size() && reduction (start) < 0.1f)
            ++start;

        if (start >= curve.inputDb.size() - 1)
            return;

        curve.reduces = true;
        curve.kneeStartDb = curve.inputDb[start];

        // The slope well above the knee (2 dB wide): a least-squares line through the points 4 dB or more above its start.
        auto first = std::min (start + 4, curve.inputDb.size() - 2);
        double sx = 0, sy = 0, sxx = 0, sxy = 0;
        const auto count = (double) (curve.inputDb.size() - first);
        for (auto i = first; i < curve.inputDb.size(); ++i)
        {
            sx += curve.inputDb[i];
            sy += curve.outputDb[i];
            sxx += (double) curve.inputDb[i] * curve.inputDb[i];
            sxy += (double) curve.inputDb[i] * curve.outputDb[i];
        }
        const auto slope = (count * sxy - sx * sy) / (count * sxx - sx * sx);
        curve.ratio = slope > 1.0e-6 ? (float) (1.0 / slope) : 0.0f;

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

        const auto step = (int) (spectrumInputDb - lowestDb);
        d.spectrumInputDb = spectrumInputDb;
        d.binHz = staticRate / settledFrames;
        d.spectrumDb = toneAnalysis::spectrumDb (givenOutput.data() + settledStart (step), settledFrames);
        for (int h = 1; h <= harmonicCount; ++h)
        {
            const auto bin = (size_t) (h * settledCycles);
            d.harmonicsDb.push_back (bin < d.spectrumDb.size() ? d.spectrumDb[bin] : -200.0f);
        }
        return true;
    }

    namespace sweep
    {
        constexpr double rate = 48000.0, settleSeconds = 0.15, lowestHz = 1000.0, highestHz = 20000.0, stepsPerOctave = 12.0, audibleHz = 20000.0;
        constexpr float levelDb = -6.0f;
        constexpr int window = 4096;
    }

    /** Tones on whole bins of the window, 1/12 octave apart from 1 kHz up to 20 kHz. */
    std::vector<int> sweepBins()
    {
        using namespace sweep;
        std::vector<int> bins;
        const auto binHz = rate / window;
        for (int j = 0;; ++j)
        {
            const auto hz = lowestHz * std::pow (2.0, j / stepsPerOctave);
            const auto bin = std::min ((int) std::lround (hz / binHz), (int) (highestHz / binHz));
            if (bins.empty() || bin > bins.back())
                bins.push_back (bin);
            if (hz >= highestHz)
                return bins;
        }
    }

    bool measureAliasing (const RenderOptions& options, AliasingData& a, juce::String& error)
    {
        using namespace sweep;
        auto saturated = options;
        saturated.thdPercent = 100.0f;
        auto processor = freshProcessor (saturated, rate, error);
        if (processor == nullptr)
            return false;

        a.sampleRate = rate;
        a.levelDb = levelDb;
        a.windowLength = window;

        // One tone after another with a continuous phase; each settles before its window.
        const auto bins = sweepBins();
        const auto settle = (juce::int64) (settleSeconds * rate), stepLength = settle + window;
        std::vector<float> input ((size_t) (stepLength * (juce::int64) bins.size()));
        double phase = 0.0;
        const auto peak = fromDb (levelDb);
        for (size_t i = 0; i < input.size(); ++i)
        {
            input[i] = (float) (peak * std::sin (phase));
            phase = std::fmod (phase + juce::MathConstants<double>::twoPi * bins[(size_t) ((juce::int64) i / stepLength)] / window,
                               juce::MathConstants<double>::twoPi);
        }
        const auto output = runThrough (*processor, input, true);

        for (size_t s = 0; s < bins.size(); ++s)
        {
            auto spectrum = toneAnalysis::spectrumDb (output.data() + (juce::int64) s * stepLength + settle, window);
            const auto tone = bins[s];
            std::vector<bool> harmonic (spectrum.size(), false);
            harmonic[0] = true;
            for (auto h = tone; h <= window / 2; h += tone)
                harmonic[(size_t) h] = true;

            auto largestHarmonic = -200.0f, largestOther = -200.0f, largestAudibleOther = -200.0f;
            size_t otherBin = 0;
            for (size_t b = 0; b < spectrum.size(); ++b)
            {
                if (b == (size_t) tone)
                    continue;
                if (harmonic[b])
                    largestHarmonic = std::max (largestHarmonic, spectrum[b]);
                else
                {
                    if (spectrum[b] > largestOther)
                    {
                        largestOther = spectrum[b];
                        otherBin = b;
                    }
                    if ((double) b * rate / window <= audibleHz)
                        largestAudibleOther = std::max (largestAudibleOther, spectrum[b]);
                }
            }

            a.toneHz.push_back ((float) (tone * rate / window));
            a.toneDb.push_back (spectrum[(size_t) tone]);
            a.largestHarmonicDb.push_back (largestHarmonic);
            a.largestOtherDb.push_back (largestOther);
            a.largestOtherHz.push_back ((float) ((double) otherBin * rate / window));
            a.largestAudibleOtherDb.push_back (largestAudibleOther);
            a.spectraDb.push_back (std::move (spectrum));
        }
        return true;
    }

    /** When the published reduction, rising (attack) or falling (release) from `from`, first crosses
        the fraction of its change to `to`; interpolated between blocks, in ms after stepSeconds. */
    float crossing (const TimeResponseData& r, double stepAt, float from, float to, float fraction)
    {
        const auto target = from + (to - from) * fraction;
        stepAt += 0.5 / r.sampleRate; // block ends are stored as float seconds
        const auto rising = to > from;
        for (size_t i = 1; i < r.reductionSeconds.size(); ++i)
        {
            if (r.reductionSeconds[i] <= stepAt)
                continue;

            const auto a = r.reductionDb[i - 1], b = r.reductionDb[i];
            const auto stepStart = stepAt - 0.5 / r.sampleRate;
            if (rising ? b >= target : b <= target)
            {
                const auto t0 = std::max ((double) r.reductionSeconds[i - 1], stepStart);
                const auto t1 = (double) r.reductionSeconds[i];
                const auto part = b != a ? juce::jlimit (0.0, 1.0, (double) ((target - a) / (b - a))) : 1.0;
                return (float) ((t0 + (t1 - t0) * part - stepStart) * 1000.0);
            }
        }
        return -1.0f;
    }

    /** The reduction at the last block that ends by the time given. */
    float reductionAt (const TimeResponseData& r, double seconds)
    {
        auto value = 0.0f;
        for (size_t i = 0; i < r.reductionSeconds.size() && r.reductionSeconds[i] <= seconds + 0.5 / r.sampleRate; ++i)
            value = r.reductionDb[i];
        return value;
    }

    StepTimes readStep (const TimeResponseData& r, double stepAt, double settledBy)
    {
        const auto from = reductionAt (r, stepAt), to = reductionAt (r, settledBy);
        if (std::abs (to - from) < 0.5f)
            return {};
        return { crossing (r, stepAt, from, to, 0.63f), crossing (r, stepAt, from, to, 0.9f) };
    }

    std::vector<float> burstSignal (double sampleRate, float scaleDb = 0.0f)
    {
        const auto on = (juce::int64) std::llround (beforeBurst * sampleRate);
        const auto off = (juce::int64) std::llround ((beforeBurst + burst) * sampleRate);
        const auto length = (juce::int64) std::llround ((beforeBurst + burst + afterBurst) * sampleRate);
        return sine (sampleRate, length, [=] (juce::int64 i) { return (double) ((i >= on && i < off ? burstHighDb : burstLowDb) + scaleDb); });
    }

    void measureTimeResponse (KT40AudioProcessor& processor, double sampleRate, TimeResponseData& r)
    {
        r.sampleRate = sampleRate;
        const auto input = burstSignal (sampleRate);
        const auto length = (juce::int64) input.size();
        const auto output = runThrough (processor, input, true, [&] (juce::int64 end)
        {
            if (end > length)
                return;
            r.reductionSeconds.push_back ((float) ((double) end / sampleRate));
            r.reductionDb.push_back (std::max (0.0f, -processor.getGainReductionDb()));
        });

        const auto ms = (int) ((double) length / sampleRate * 1000.0);
        for (int w = 0; w < ms; ++w)
        {
            const auto from = (size_t) ((double) w * sampleRate / 1000.0), to = (size_t) ((double) (w + 1) * sampleRate / 1000.0);
            auto peak = 0.0f;
            for (auto i = from; i < std::min (to, output.size()); ++i)
                peak = std::max (peak, std::abs (output[i]));
            r.envelopeDb.push_back (toDb (peak));
        }

        r.attack = readStep (r, beforeBurst, beforeBurst + burst);
        r.release = readStep (r, beforeBurst + burst, beforeBurst + burst + afterBurst);
    }

    double maxDifference (const std::vector<float>& a, const std::vector<float>& b)
    {
        double most = a.size() == b.size() ? 0.0 : 1.0e9;
        for (size_t i = 0; i < std::min (a.size(), b.size()); ++i)
            most = std::max (most, std::abs ((double) a[i] - (double) b[i]));
        return most;
    }

    bool measureLatencyAndNull (const RenderOptions& options, LatencyNullData& l, juce::String& error)
    {
        {
            auto processor = freshProcessor (options, staticRate, error);
            if (processor == nullptr)
                return false;

            constexpr int clickAt = 1000;
            std::vector<float> click ((size_t) staticRate / 10, 0.0f);
            click[clickAt] = 0.5f;
            const auto raw = runThrough (*processor, click, false);
            l.reportedSamples = processor->getLatencySamples();
            size_t loudest = 0;
            for (size_t i = 1; i < raw.size(); ++i)
                if (std::abs (raw[i]) > std::abs (raw[loudest]))
                    loudest = i;
            l.measuredSamples = (int) loudest - clickAt;
        }

        const auto input = burstSignal (staticRate, -6.0f);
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
            l.neutralMaxDifferenceDb = difference > 0.0 ? (double) toDb (difference) : -std::numeric_limits<double>::infinity();
        }
        return true;
    }
}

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
        const auto output = steppedSineOutput (*processor);
        measureStaticCurve (*processor, output, data.staticCurve);
        if (! measureDistortion (options, output, data.distortion, error))
            return false;
    }

    for (auto rate : timeRates)
    {
        auto processor = freshProcessor (options, rate, error);
        if (processor == nullptr)
            return false;
        data.timeResponses.emplace_back();
        measureTimeResponse (*processor, rate, data.timeResponses.back());
    }

    return measureAliasing (options, data.aliasing, error) && measureLatencyAndNull (options, data.latency, error);
}

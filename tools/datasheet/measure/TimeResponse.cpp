/*
 * Sends the tone burst through a fresh processor at each of three sample rates and times how its
 * gain reduction follows. A callback during the render notes the reduction at block ends, and the
 * output is condensed to one peak per millisecond. Attack and release are then read from the noted
 * curve, so the render must be over before readStep() is called.
 */
#include "DatasheetRun.h"

#include "product/KT40AudioProcessor.h"

#include <cmath>

namespace
{
    using namespace datasheetRun;
    using namespace datasheetSignals;

    const double timeRates[] = { 44100.0, 48000.0, 96000.0 };

    /** When the published reduction, rising (attack) or falling (release) from `from`, first crosses
        the fraction of its change to `to`; interpolated between blocks, in ms after stepSeconds. */
    float crossing (const TimeResponseData& r, double stepAt, float from, float to, float fraction)
    {
        // From 0 to 10 dB at 0.63 the target is 6.3 dB; falling from 10 to 0 dB it is 3.7 dB.
        const auto target = from + (to - from) * fraction;
        // Half a sample of slack keeps a block that ends right on the step from counting as after
        // it; stepStart takes the slack off again.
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
                // The block before may have ended ahead of the step; starting no earlier than the
                // step keeps the time from going negative.
                const auto t0 = std::max ((double) r.reductionSeconds[i - 1], stepStart);
                const auto t1 = (double) r.reductionSeconds[i];
                // With 6 dB before, 7 dB after and a target of 6.3 dB, part is 0.3. The limit
                // covers a curve already past the target, and two equal values give the block's
                // end.
                const auto part = b != a ? juce::jlimit (0.0, 1.0, (double) ((target - a) / (b - a))) : 1.0;
                return (float) ((t0 + (t1 - t0) * part - stepStart) * 1000.0);
            }
        }
        return -1.0f;
    }

    /** The reduction at the last block that ends by the time given. */
    float reductionAt (const TimeResponseData& r, double seconds)
    {
        // Stays at 0 dB when no block has ended by then. The loop stops at the first later block,
        // so the times must ascend.
        auto value = 0.0f;
        for (size_t i = 0; i < r.reductionSeconds.size() && r.reductionSeconds[i] <= seconds + 0.5 / r.sampleRate; ++i)
            value = r.reductionDb[i];
        return value;
    }

    StepTimes readStep (const TimeResponseData& r, double stepAt, double settledBy)
    {
        // Both ends come from the curve itself, so the fractions refer to the change reached by
        // settledBy, even if the reduction is still moving then.
        const auto from = reductionAt (r, stepAt), to = reductionAt (r, settledBy);
        if (std::abs (to - from) < 0.5f)
            return {};
        return { crossing (r, stepAt, from, to, 0.63f), crossing (r, stepAt, from, to, 0.9f) };
    }

    void measureTimeResponse (KT40AudioProcessor& processor, double sampleRate, const BurstLevels& levels, TimeResponseData& r)
    {
        r.sampleRate = sampleRate;
        const auto input = burstSignal (sampleRate, levels);
        const auto length = (juce::int64) input.size();
        const auto output = runThrough (processor, input, true, [&] (juce::int64 end)
        {
            // Blocks that end beyond the input are left out, so the curve covers just the burst
            // signal.
            if (end > length)
                return;
            r.reductionSeconds.push_back ((float) ((double) end / sampleRate));
            // The processor's value is negated, so reduction is noted as a positive number, and
            // gain above 0 dB counts as none.
            r.reductionDb.push_back (std::max (0.0f, -processor.getGainReductionDb()));
        });

        const auto ms = (int) ((double) length / sampleRate * 1000.0);
        for (int w = 0; w < ms; ++w)
        {
            // Each end is computed just as the next start, so no sample is skipped or read twice.
            // At 44.1 kHz the windows hold 44 samples, and now and then 45.
            const auto from = (size_t) ((double) w * sampleRate / 1000.0), to = (size_t) ((double) (w + 1) * sampleRate / 1000.0);
            auto peak = 0.0f;
            for (auto i = from; i < std::min (to, output.size()); ++i)
                peak = std::max (peak, std::abs (output[i]));
            r.envelopeDb.push_back (toDb (peak));
        }

        r.attack = readStep (r, beforeBurst, beforeBurst + burst);
        r.release = readStep (r, beforeBurst + burst, beforeBurst + burst + afterBurst);
    }
}

bool measureTimeResponses (const RenderOptions& options, const BurstLevels& levels, std::vector<TimeResponseData>& responses, juce::String& error)
{
    for (auto rate : timeRates)
    {
        auto processor = freshProcessor (options, rate, error);
        if (processor == nullptr)
            return false;
        // Added before it is measured, so results from earlier rates stay in the list if a later
        // processor cannot be made.
        responses.emplace_back();
        measureTimeResponse (*processor, rate, levels, responses.back());
    }
    return true;
}

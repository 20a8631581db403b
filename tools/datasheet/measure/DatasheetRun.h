#pragma once

#include "Datasheet.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <vector>

class KT40AudioProcessor;

/** What the measurements share: generated sines and a processor run as a host would. */
namespace datasheetRun
{
    using datasheetSignals::blockSize;

    inline float toDb (double linear) { return linear > 0.0 ? (float) (20.0 * std::log10 (linear)) : -200.0f; }
    inline double fromDb (double db) { return std::pow (10.0, db / 20.0); }

    /** A sine of the frequency whose peak follows levelDb(frame), with a continuous phase. */
    std::vector<float> sine (double sampleRate, double hz, juce::int64 length, const std::function<double (juce::int64)>& levelDb);

    /** A processor set up as the options say and prepared for stereo at the rate; null with an error when it cannot be. */
    std::unique_ptr<KT40AudioProcessor> freshProcessor (const RenderOptions&, double sampleRate, juce::String& error);

    /**
        Runs the input (on both channels) through in small blocks, as a host
        would; onBlock sees the input frame each block ends at. With compensate
        the reported latency is flushed out and cut off the front, so output
        frame i belongs to input frame i; without it the raw output comes back.
    */
    std::vector<float> runThrough (KT40AudioProcessor&, const std::vector<float>& input, bool compensate,
                                   const std::function<void (juce::int64)>& onBlock = {});

    /** The burst at one rate: 1 kHz, low, high for datasheetSignals::burst seconds, low again. */
    std::vector<float> burstSignal (double sampleRate, const BurstLevels&);
}

// Each of the sheet's measurements on fresh processors; false with a one-line error when one cannot be set up.
bool measureTimeResponses (const RenderOptions&, const BurstLevels&, std::vector<TimeResponseData>&, juce::String& error);
bool measureFrequencyResponse (const RenderOptions&, float levelDb, FrequencyResponseData&, juce::String& error);
bool measureAliasing (const RenderOptions&, AliasingData&, juce::String& error);

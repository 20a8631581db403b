#pragma once

#include "RenderOptions.h"

#include <juce_core/juce_core.h>

#include <vector>

/** Output level against a steady input level, measured and computed. */
struct StaticCurveData
{
    double sampleRate = 48000.0;
    /** Sine peak in dBFS at the input; the output as the peak of a sine of the same RMS. */
    std::vector<float> inputDb, outputDb, computedDb;
    /** Input-to-output slope well above the knee, as n:1; 0 when nothing there is reduced. */
    float ratio = 0.0f;
    /** Where the reduction first reaches 0.1 dB and where the slope settles; 0 and 0 when never reduced. */
    float kneeStartDb = 0.0f, kneeEndDb = 0.0f;
    bool reduces = false;
};

/** Attack or release read from the published gain reduction: time from the step in the
    input to 63 % and to 90 % of the change; negative when the change is under 0.5 dB. */
struct StepTimes
{
    float to63Ms = -1.0f, to90Ms = -1.0f;
};

/** The tone burst at one rate. */
struct TimeResponseData
{
    double sampleRate = 0.0;
    /** Time in seconds (input frames), the published gain reduction (dB, 0 or more) after each block. */
    std::vector<float> reductionSeconds, reductionDb;
    /** Peak output level (dBFS) of each millisecond, aligned with the input. */
    std::vector<float> envelopeDb;
    StepTimes attack, release;
};

struct LatencyNullData
{
    int reportedSamples = 0, measuredSamples = -1;
    /** Largest sample difference of the bypassed instance from the input (linear). */
    double bypassMaxDifference = -1.0;
    /** Largest difference of an instance set to do nothing, in dB relative to full scale; -inf when exact. */
    double neutralMaxDifferenceDb = 0.0;
};

struct DatasheetData
{
    juce::String settings;
    StaticCurveData staticCurve;
    std::vector<TimeResponseData> timeResponses;
    LatencyNullData latency;
};

namespace datasheetSignals
{
    constexpr float burstLowDb = -20.0f, burstHighDb = 0.0f;
    constexpr double beforeBurst = 0.8, burst = 0.2, afterBurst = 0.8;
    constexpr int blockSize = 16;
}

/** Runs fresh processors set up as the options say (a preset, then the settings) on
    generated signals and measures them. False with a one-line error when the preset does not load. */
bool measureDatasheet (const RenderOptions&, DatasheetData& data, juce::String& error);

/** Every figure's numbers as JSON. */
juce::String datasheetJson (const DatasheetData&);

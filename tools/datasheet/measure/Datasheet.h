#pragma once

#include "tools/render/RenderOptions.h"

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

/** THD+N of the static curve's steps at one setting of the distortion. */
struct DistortionCurve
{
    /** THD in percent; negative for the settings as given. */
    float thdPercent = -1.0f;
    /** Everything but the tone, relative to the whole output (dB), one value per input level. */
    std::vector<float> thdPlusNoiseDb;
};

struct DistortionData
{
    std::vector<float> inputDb;
    /** The settings as given, then with THD at 0, 50 and 100 %. */
    std::vector<DistortionCurve> curves;
    /** The output's spectrum at one input level with the settings as given: bins binHz apart from 0 Hz, dBFS. */
    float spectrumInputDb = 0.0f;
    double binHz = 0.0;
    std::vector<float> spectrumDb;
    /** The tone and its harmonics 2 to 10 (dBFS), the tone first. */
    std::vector<float> harmonicsDb;
};

/** A stepped sine sweep with THD at 100 %, each tone analysed on its own. */
struct AliasingData
{
    double sampleRate = 0.0;
    float levelDb = 0.0f;
    /** Samples per analysed window; spectra have bins sampleRate / windowLength apart from 0 Hz. */
    int windowLength = 0;
    /** Per tone: its frequency, its output level, its largest harmonic below half the rate (-200 when none)
        and the largest component that is neither the tone, a harmonic nor DC, with its frequency, and the
        largest such one up to 20 kHz; dBFS. */
    std::vector<float> toneHz, toneDb, largestHarmonicDb, largestOtherDb, largestOtherHz, largestAudibleOtherDb;
    std::vector<std::vector<float>> spectraDb;
};

/** The tone whose component (one of the per-tone lists above) comes closest to it; 0 when there are none. */
size_t closestToTheTone (const AliasingData&, const std::vector<float>& components);

struct DatasheetData
{
    juce::String settings;
    StaticCurveData staticCurve;
    std::vector<TimeResponseData> timeResponses;
    DistortionData distortion;
    AliasingData aliasing;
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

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
    /** The mode's ratio by design (4 compress, 20 limit). */
    float nominalRatio = 0.0f;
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

/** The 1 kHz burst's sine peaks at the input: 20 dB under the threshold, then 20 dB over it (input gain applied). */
struct BurstLevels
{
    float lowDb = -20.0f, highDb = 0.0f;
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
    /** The settings given, a 1 kHz sine at settingsInputDb (the burst's level under the threshold): the largest
        difference of the output from the input times the input gain and make-up, in dB relative to that
        output's peak; -inf when exact. */
    float settingsInputDb = 0.0f;
    double settingsMaxDifferenceDb = 0.0;
};

/** Sines one after another, each well under the threshold, at the settings given; latency removed. */
struct FrequencyResponseData
{
    double sampleRate = 0.0;
    float levelDb = 0.0f;
    /** Per tone: its frequency, the gain of the output's tone against the input's relative to the gain
        at 1 kHz (dB), and its phase against the input's in degrees, from -180 to 180. Under measurableDb
        the tone has sunk into the single-precision arithmetic's rounding: the phase there is NaN, and
        the gain only says that it is that far down. */
    std::vector<float> hz, magnitudeDb, phaseDegrees;
    /** The gain at 1 kHz, dB. */
    float gainAt1kHzDb = 0.0f;
    /** Where the response first comes within 3 dB of 1 kHz's, going up, and where it first falls 3 dB
        under it above 1 kHz; negative when it does not. */
    float lowMinus3DbHz = -1.0f, highMinus3DbHz = -1.0f;
    static constexpr float measurableDb = -70.0f;
};

/** The tone of the response nearest the frequency, or size() when there are none. */
size_t nearestTone (const FrequencyResponseData&, float hz);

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
    BurstLevels burst;
    std::vector<TimeResponseData> timeResponses;
    FrequencyResponseData frequencyResponse;
    DistortionData distortion;
    AliasingData aliasing;
    LatencyNullData latency;
};

namespace datasheetSignals
{
    /** Under and over the threshold by this much. */
    constexpr float burstStepDb = 20.0f;
    constexpr double beforeBurst = 0.8, burst = 0.2, afterBurst = 0.8;
    constexpr int blockSize = 16;
}

/** Runs fresh processors set up as the options say (a preset, then the settings) on
    generated signals and measures them. False with a one-line error when the preset does not load. */
bool measureDatasheet (const RenderOptions&, DatasheetData& data, juce::String& error);

/** Every figure's numbers as JSON. */
juce::String datasheetJson (const DatasheetData&);

#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** Levels over time in short windows: input and output peaks and the largest
    gain reduction, for the report and the plot. Windows last 1 ms, longer
    for inputs over about a minute, so the memory does not grow with the length. */
class LevelTrace
{
public:
    static constexpr juce::int64 maxWindows = 1 << 16;

    LevelTrace (double sampleRate, juce::int64 lengthInFrames);

    /** Peaks of input frames [start, start + n) over all channels. */
    void addInput (const float* const* channels, int numChannels, juce::int64 start, int numSamples);
    /** Peaks of the output frames that line up with input frames [start, start + n). */
    void addOutput (const float* const* channels, int numChannels, juce::int64 start, int numSamples);
    /** The published gain reduction (dB, >= 0) while input frames [start, start + n) were processed. */
    void addReduction (float reductionDb, juce::int64 start, int numSamples);

    int getNumWindows() const noexcept { return (int) inputPeak.size(); }
    double getWindowSeconds() const noexcept { return (double) windowSize / sampleRate; }
    float inputDb (int window) const noexcept;
    float outputDb (int window) const noexcept;
    float reductionDb (int window) const noexcept { return reduction[(size_t) window]; }

    float largestReductionDb() const noexcept { return largest; }
    float averageReductionDb() const noexcept;

private:
    template <typename Fn> void forWindows (juce::int64 start, int numSamples, Fn&& fn);
    void addPeaks (std::vector<float>& peaks, const float* const* channels, int numChannels, juce::int64 start, int numSamples);

    double sampleRate;
    int windowSize;
    juce::int64 length;
    std::vector<float> inputPeak, outputPeak, reduction;
    double reductionSum = 0.0;
    juce::int64 reductionFrames = 0;
    float largest = 0.0f;
};

/*
 * Collects peaks and gain reduction into windows whose size and number are fixed at construction.
 * The add methods take spans of any length at a frame position, and forWindows cuts each span at
 * the window borders and at the end of the input. Values only ever rise within a window, so spans
 * may arrive in any order. Peaks are stored as linear gain and turned into dB when read.
 */
#include "LevelTrace.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace
{
    // Silence gives a finite -200 dB instead of minus infinity, so callers can calculate with it.
    // A peak of 0.5 gives about -6 dB.
    float toDb (float peak) { return peak > 0.0f ? 20.0f * std::log10 (peak) : -200.0f; }
}

namespace
{
    /** Windows of size frames that cover length frames, without adding up past the int64 range. */
    juce::int64 windowsFor (juce::int64 length, juce::int64 size)
    {
        // A partly filled last window counts: 100 frames in windows of 48 make 3.
        return length / size + (length % size != 0 ? 1 : 0);
    }

    /** 1 ms, or a whole number of milliseconds once that would take more than maxWindows. */
    int windowSizeFor (double rate, juce::int64 length)
    {
        // Limited in double first: a header can claim any rate.
        const auto millisecond = (juce::int64) juce::jlimit (1.0, 1.0e9, std::floor (rate / 1000.0));
        // Ten minutes at 48 kHz are 600000 windows of 48 frames. Rounding up gives 10 milliseconds
        // per window, so 480 frames and 60000 windows, below maxWindows. Rounding down could
        // exceed the limit.
        const auto windows = windowsFor (length, millisecond);
        const auto perWindow = juce::jmax ((juce::int64) 1, (windows + LevelTrace::maxWindows - 1) / LevelTrace::maxWindows);
        return (int) juce::jmin ((juce::int64) std::numeric_limits<int>::max() / 2, millisecond * perWindow);
    }
}

// windowSize is declared before length and so initialised first; it must use the argument, not the
// member. A negative length counts as 0 and gives no windows.
LevelTrace::LevelTrace (double rate, juce::int64 lengthInFrames)
    : sampleRate (rate),
      windowSize (windowSizeFor (rate, juce::jmax ((juce::int64) 0, lengthInFrames))),
      length (juce::jmax ((juce::int64) 0, lengthInFrames))
{
    const auto windows = (size_t) windowsFor (length, windowSize);
    inputPeak.assign (windows, 0.0f);
    outputPeak.assign (windows, 0.0f);
    reduction.assign (windows, 0.0f);
}

template <typename Fn>
void LevelTrace::forWindows (juce::int64 start, int numSamples, Fn&& fn)
{
    // fn (window, offset into the span, count) for each window the span touches.
    auto offset = 0;
    // With windows of 48 frames, 20 samples from frame 40 become 8 samples for window 0 and 12 for
    // window 1. Frames at or past length are dropped. start must not be negative, since it becomes
    // an unsigned index.
    while (offset < numSamples && start + offset < length)
    {
        const auto frame = start + offset;
        const auto window = (size_t) (frame / windowSize);
        const auto count = (int) std::min<juce::int64> ({ (juce::int64) (numSamples - offset),
                                                          (juce::int64) (window + 1) * windowSize - frame,
                                                          length - frame });
        fn (window, offset, count);
        offset += count;
    }
}

void LevelTrace::addInput (const float* const* channels, int numChannels, juce::int64 start, int numSamples)
{
    addPeaks (inputPeak, channels, numChannels, start, numSamples);
}

void LevelTrace::addOutput (const float* const* channels, int numChannels, juce::int64 start, int numSamples)
{
    addPeaks (outputPeak, channels, numChannels, start, numSamples);
}

void LevelTrace::addPeaks (std::vector<float>& peaks, const float* const* channels, int numChannels,
                           juce::int64 start, int numSamples)
{
    forWindows (start, numSamples, [&] (size_t w, int offset, int count)
    {
        for (int ch = 0; ch < numChannels; ++ch)
        {
            const auto range = juce::FloatVectorOperations::findMinAndMax (channels[ch] + offset, count);
            // The lowest sample is negated so that negative swings count too: a range of -0.8 to
            // 0.5 gives 0.8. All channels share one peak.
            peaks[w] = std::max ({ peaks[w], -range.getStart(), range.getEnd() });
        }
    });
}

void LevelTrace::addReduction (float reductionDb, juce::int64 start, int numSamples)
{
    // One NaN or infinity in the sum would spoil the average for good.
    if (! std::isfinite (reductionDb))
        return;

    forWindows (start, numSamples, [&] (size_t w, int, int count)
    {
        reduction[w] = std::max (reduction[w], reductionDb);
        // Weighted by frames, so block sizes do not skew the average: 4 dB for 300 frames and 0 dB
        // for 100 average 3 dB.
        reductionSum += (double) reductionDb * count;
        reductionFrames += count;
    });

    largest = std::max (largest, reductionDb);
}

float LevelTrace::inputDb (int window) const noexcept  { return toDb (inputPeak[(size_t) window]); }
float LevelTrace::outputDb (int window) const noexcept { return toDb (outputPeak[(size_t) window]); }

float LevelTrace::averageReductionDb() const noexcept
{
    return reductionFrames > 0 ? (float) (reductionSum / (double) reductionFrames) : 0.0f;
}

#pragma once

#include <memory>

/**
    JUCE's 4x oversampler with half-band polyphase IIR filters at maximum
    quality and integer latency (juce::dsp::Oversampling<float> (2, 2,
    filterHalfBandPolyphaseIIR, true, true)), computed for both channels at once.

    The filters alone delay the signal by a fraction of a sample more than a
    whole number; JUCE's first-order Thiran all-pass after the down stages
    makes up the rest, so a click leaves exactly getLatencySamples() late and
    its energy is centred there.

    Each 2x stage keeps JUCE's all-pass coefficients and its order of
    operations, but runs both channels and both polyphase paths in the four
    lanes of one register, so every lane computes exactly what JUCE computes
    for that channel and path. The oversampled signal is interleaved
    (left, right, left, right...).

    Audio thread only; the buffers are made at construction for blocks of up
    to maxBlockSize frames.
*/
class StereoOversampler
{
public:
    static constexpr int factor = 4;

    explicit StereoOversampler (int maxBlockSize);
    ~StereoOversampler();

    /** Clears every filter state. */
    void reset() noexcept;

    /** Upsamples numFrames frames into factor x numFrames interleaved frames and
        returns them. Without a right channel (mono) only the left is filtered;
        the right lanes of the result are then meaningless. */
    float* processUp (const float* left, const float* right, int numFrames) noexcept;

    /** Downsamples the frames returned by the last processUp back into left (and right). */
    void processDown (float* left, float* right, int numFrames) noexcept;

    /** The whole-sample delay of processUp followed by processDown, at the base rate. */
    int getLatencySamples() const noexcept { return latencySamples; }

private:
    struct Stage;

    /** JUCE's fractional delay line (Thiran) on left (and right, unless null), as its oversampler runs it. */
    void completeDelay (float* left, float* right, int numFrames) noexcept;

    std::unique_ptr<Stage> upStages[2], downStages[2];
    std::unique_ptr<float[]> twice, fourTimes;

    int latencySamples = 0;
    bool delaysFraction = false;
    int fractionWhole = 0;       // the delay line's whole samples before its all-pass
    float fractionAlpha = 0.0f;
    struct FractionState { float previous = 0.0f, beforePrevious = 0.0f, output = 0.0f; };
    FractionState fractionStates[2];
};

#pragma once

#include "HighPassChain.h"

#include <algorithm>
#include <array>
#include <atomic>

/**
    Feed-forward, stereo-linked peak compressor with a 2 dB exponential soft
    knee and a two-state gain model: a target gain g that follows the static
    curve (instant attack, level-dependent release) and a cell state h that
    follows g through an arcsine mapping; the applied gain is sin(h * pi/2).

    The program signal runs through a look-ahead ring of getRingLength()
    samples (1 % of the sample rate) while the gain is computed from the
    undelayed signal, so the processor reports exactly that latency.

    Audio thread only, apart from getGainDb().
*/
class CompressorCore
{
public:
    static constexpr int maxRingLength = 4096;

    CompressorCore();

    /** Ring length, meter release, high-pass and the mode's attack for the rate, then
        reset(). Keeps the release constants, which count samples from 44.1 kHz. */
    void prepare (double sampleRate);

    /** Starts over as a new instance does: unity gain with nothing held (where a long
        silence leaves it), an empty ring and the high-pass at rest. Never allocates. */
    void reset() noexcept;

    /** In place on 1 or 2 channels (any other count: the left channel alone). */
    void process (float* const* channels, int numChannels, int numSamples) noexcept;

    /** process, for a block that has already been through getHighPass(). */
    void processHighPassed (float* const* channels, int numChannels, int numSamples) noexcept;

    /** The 20 Hz high-pass that process runs first, for a caller that runs it itself. */
    HighPassChain& getHighPass() noexcept { return highPass; }

    /** Passes the input through the look-ahead ring only, so a bypassed
        plug-in keeps its latency; the gain state stays where it was. */
    void processDelayOnly (float* const* channels, int numChannels, int numSamples) noexcept;

    /** Threshold in dB (0 down to -24 in this product); recomputes the knee. */
    void setThreshold (float dB) noexcept;
    /** Limit (20:1, near-instant attack) or compress (4:1, about 10 ms attack). */
    void setMode (bool limit) noexcept;

    int getRingLength() const noexcept { return ringLength; }

    /** The gain applied to the last sample in dB (0 = none, negative = reduction),
        with a 100 ms release; +1 right after prepare. Any thread. */
    float getGainDb() const noexcept { return gainDb.load (std::memory_order_relaxed); }

    /** One step of the published gain: it follows a deeper reduction at once and
        recovers with the one-pole release coefficient. */
    static float followGainDb (float meterDb, float appliedDb, float release) noexcept
    {
        // The one-pole step never passes appliedDb from below, so the minimum picks the jump down.
        return std::min (appliedDb, meterDb + (appliedDb - meterDb) * release);
    }

    /** Release coefficient of the published gain: a 100 ms time constant at the prepared rate. */
    float getMeterRelease() const noexcept { return meterRelease; }

    /** The wanted gain (linear) of the static curve for a linear peak level. */
    float staticGain (float peak) const noexcept;


private:
    static constexpr int sectionSize = 256;

    void computeKnee() noexcept;
    /** The cell's attack exponent for the mode at the current rate: about 10 ms to compress. */
    void computeAttackExponent() noexcept;
    void processSection (float* left, float* right, int numSamples) noexcept;
    /** The static curve and the release factor for each sample of a section; they depend on the input alone. */
    void computeWantedGains (const float* left, const float* right, int numSamples) noexcept;

    double sampleRate = 44100.0;
    std::atomic<float> gainDb { 1.0f };
    float meterRelease = 1.0f;
    float thresholdDb = 0.0f;
    float kneeDb = 2.0f;
    float thresholdLin = 1.0f;
    float slope = 0.25f;
    bool limitMode = false;
    float attackExponent = 1.0f / 441.0f;
    float releaseRate = 1.0f / 110.25f;
    float kneeExponent = 0.0f;
    float kneeEndOutDb = 0.0f;
    float kneeEndLin = 1.0f;
    float targetGain = 1.0f;
    float cellState = 1.0f;
    float heldOvershootDb = -1.0f;
    int ringLength = 1;
    int ringIndex = 0;
    std::array<float, maxRingLength> ringLeft {}, ringRight {};
    float cellReleaseSamplesPerDb = 1058.4f;
    float cellReleaseFactor = 1.0f;
    HighPassChain highPass;

    // Per-sample working values of one section.
    alignas (16) float wantedGain[sectionSize] {};
    alignas (16) float releaseFactor[sectionSize] {};
    alignas (16) float scratchA[sectionSize] {};
    alignas (16) float scratchB[sectionSize] {};
    alignas (16) float scratchC[sectionSize] {};
};

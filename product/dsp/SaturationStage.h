#pragma once

#include "StereoOversampler.h"
#include "framework/EnvelopeDetector.h"

#include <memory>

/**
    Level-independent soft clipping at four times the sample rate: each
    oversampled sample is divided by a fast peak envelope, shaped by tanh with
    a drive of 0 to +6 dB, multiplied back and compensated. The oversampling
    filters delay the signal by getLatencySamples(), a whole number of samples
    at any rate, for the processor to report and to keep while the stage is off.

    Audio thread only. All buffers are made at construction for blocks of up
    to maxBlockSize samples.
*/
class SaturationStage
{
public:
    static constexpr int maxBlockSize = 16384;
    static constexpr int oversamplingFactor = 4;

    SaturationStage();

    /** Detector coefficients for the rate; clears the oversampling filters but
        keeps the detector's envelope. */
    void prepare (double sampleRate);

    /** Starts over, as after a long silence: oversampling filters and envelope at rest. */
    void reset() noexcept;

    /** Total Harmonic Distortion, 0 to 0.5: drive 10^(12a/20), compensation 10^(-5a/20). */
    void setAmount (float thd) noexcept;

    /** In place on 1 or 2 channels (any other count: the left channel alone), at most maxBlockSize samples. */
    void process (float* const* channels, int numChannels, int numSamples) noexcept;

    /** How late process() puts the signal, in samples at the base rate (the same at every rate). */
    int getLatencySamples() const noexcept { return oversampling.getLatencySamples(); }

private:
    float drive = 1.0f;
    float amount = 0.0f;
    const float compensationDbPerUnit = -5.0f;
    const float postGain;
    float compensation = 1.0f;
    std::unique_ptr<float[]> envelopeBuffer, inverseBuffer;
    StereoOversampler oversampling;
    quillon::EnvelopeDetector detector;
};

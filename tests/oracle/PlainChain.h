#pragma once

#include "framework/EnvelopeDetector.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <functional>
#include <vector>

/**
    The processing chain written the plain way, one transcendental call after
    another, as the reference the optimised processor is held to: JUCE's IIR
    filters and oversampler, the C library's maths, nothing precomputed.
*/
namespace oracle
{

struct Settings
{
    float inputGainDb = 0.0f;
    float makeupDb = 0.0f;
    float thresholdDb = 0.0f;
    bool limit = false;
    float thd = 0.0f;     // 0 .. 0.5
    bool bypass = false;
};

class PlainChain
{
public:
    PlainChain (double sampleRate, const Settings&);

    /** Processes one block in place (1 or 2 channels, at most 16384 samples). */
    void process (juce::AudioBuffer<float>& buffer);

    /** The published gain in dB after the last block. */
    float getGainDb() const { return gainDb; }

    /** The saturation stage alone, in place (1 or 2 channels, at most 16384 samples). */
    void saturate (float* const* channels, int numChannels, int numSamples);

    using Stage = std::function<void (float* const* channels, int numChannels, int numSamples)>;

    /** Runs another saturation stage in the chain in place of this one's. */
    void replaceSaturation (Stage stage) { saturationOverride = std::move (stage); }

private:
    struct HighPass
    {
        using Stage = juce::dsp::ProcessorDuplicator<juce::dsp::IIR::Filter<float>, juce::dsp::IIR::Coefficients<float>>;
        std::array<Stage, 3> stages;
        void prepare (double rate);
        void process (float* const* channels, int numChannels, int numSamples);
    };

    void compress (float* const* channels, int numChannels, int numSamples);
    /** Delays the block as the oversampler does, and keeps the latest input for when it takes over. */
    void delayAsSaturation (float* const* channels, int numChannels, int numSamples, bool output);
    void computeKnee();
    float staticGain (float peak) const;

    Settings settings;
    float inputGain, makeup;
    HighPass hostHighPass, compressorHighPass;
    std::vector<float> workLeft, workRight;

    // Compressor
    float gainDb = 1.0f, meterRelease, thresholdDb, kneeDb = 2.0f, thresholdLin, slope, attackExponent;
    float releaseRate, kneeExponent = 0, kneeEndOutDb = 0, kneeEndLin = 1, targetGain = 1, cellState = 1;
    float heldOvershootDb = -1, cellReleaseSamplesPerDb;
    int ringLength, ringIndex = 0;
    std::vector<float> ringLeft, ringRight;

    // Saturation
    float drive, compensation, postGain;
    std::vector<float> envelopeBuffer;
    juce::dsp::Oversampling<float> oversampling { 2, 2, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, true };
    // The oversampler's whole-sample delay, which the signal has also without saturation.
    std::vector<float> saturationDelayLeft, saturationDelayRight;
    quillon::EnvelopeDetector detector;
    Stage saturationOverride;
};

} // namespace oracle

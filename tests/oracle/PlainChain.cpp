/*
 * Processes audio blocks in place: a high-pass, optional saturation, input gain, a compressor with
 * its own high-pass, then makeup gain. The constructor turns the settings into linear gains, rates
 * and delay lengths, and process() runs the stages on two work buffers. Filters, rings, gain state
 * and delay lines persist between calls, so blocks must arrive in order. Bypass skips the
 * processing but goes through the same two delays, which keeps the total delay equal.
 */
#include "PlainChain.h"

#include <cmath>

namespace oracle
{

void PlainChain::HighPass::prepare (double rate)
{
    const auto coefficients = juce::dsp::IIR::Coefficients<float>::makeHighPass (rate, 20.0f);
    for (auto& stage : stages)
    {
        *stage.state = *coefficients;
        stage.prepare ({ rate, 4096, 2 });
    }
}

void PlainChain::HighPass::process (float* const* channels, int numChannels, int numSamples)
{
    juce::dsp::AudioBlock<float> block (channels, (size_t) numChannels, (size_t) numSamples);
    juce::dsp::ProcessContextReplacing<float> context (block);
    for (auto& stage : stages)
        stage.process (context);
}

PlainChain::PlainChain (double sampleRate, const Settings& s)
    : settings (s),
      inputGain ((float) std::pow (10.0, s.inputGainDb / 20.0)),
      makeup ((float) std::pow (10.0, s.makeupDb / 20.0)),
      workLeft (16384), workRight (16384),
      ringLeft (4096), ringRight (4096),
      envelopeBuffer (16384 * 4)
{
    hostHighPass.prepare (sampleRate);
    compressorHighPass.prepare (sampleRate);

    // Construction constants come from 44.1 kHz, as in the product.
    cellReleaseSamplesPerDb = (float) (44100.0 * 0.024);
    releaseRate = 1.0f / (44100.0f * 0.0025f);
    // 0.01f widened to double lies just below 0.01 and the cast truncates, so 48000 Hz gives 479
    // samples, not 480. The upper limit is the size of the ring vectors.
    ringLength = juce::jlimit (1, 4096, (int) (sampleRate * (double) 0.01f));
    meterRelease = 1.0f - std::exp (-1.0f / ((float) sampleRate * 0.1f));
    slope = s.limit ? 0.05f : 0.25f;
    attackExponent = s.limit ? 1.0f : 1.0f / ((float) sampleRate * 0.01f);
    thresholdDb = s.thresholdDb;
    thresholdLin = (float) std::pow (10.0, (double) thresholdDb / 20.0);
    computeKnee();

    postGain = (float) std::pow (10.0, 1.0 / 20.0);
    compensation = (float) std::pow (10.0, (double) (-5.0f * s.thd) / 20.0);
    drive = (float) std::pow (10.0, (double) (12.0f * s.thd) / 20.0);
    oversampling.initProcessing (16384);
    saturationDelayLeft.assign ((size_t) std::lround (oversampling.getLatencyInSamples()), 0.0f);
    saturationDelayRight = saturationDelayLeft;
    detector.detectorRate = (double) (float) sampleRate;
    detector.setAttackMs ((double) 0.01f);
    detector.setReleaseMs (300.0);
}

// Finds the exponent at which the soft knee ends with the same dB-per-dB slope as the straight
// line above it. Needs thresholdDb, thresholdLin and slope set first.
void PlainChain::computeKnee()
{
    const auto kl = std::pow (10.0f, (kneeDb + thresholdDb) * 0.05f);
    const auto tl = thresholdLin;
    auto b = 5.0f, lo = 0.1f, hi = 10000.0f;
    for (int i = 0; i < 15; ++i)
    {
        // s is the curve's slope at the knee end. It falls as b grows, so a value below the wanted
        // slope means b is too large and becomes the upper bound.
        const auto s = kl * b / (std::exp ((kl - tl) * b) * (tl * b + 1.0f) - 1.0f);
        if (slope > s) hi = b; else lo = b;
        b = std::sqrt (hi * lo);
    }
    kneeExponent = b;
    kneeEndOutDb = 20.0f * std::log10 ((1.0f - std::exp (-(kl - tl) * b)) / b + tl);
    kneeEndLin = kl;
}

float PlainChain::staticGain (float peak) const
{
    if (peak < 1.0e-4f || peak < thresholdLin)
        return 1.0f;
    if (peak < kneeEndLin)
        return ((1.0f - std::exp (-(peak - thresholdLin) * kneeExponent)) / kneeExponent + thresholdLin) / peak;
    // kneeEndOutDb makes this line meet the knee without a step. With slope 0.25, a peak 10 dB
    // above the knee end comes out 2.5 dB above kneeEndOutDb.
    return std::pow (10.0f, ((20.0f * std::log10 (peak) - thresholdDb - kneeDb) * slope + kneeEndOutDb) * 0.05f) / peak;
}

void PlainChain::compress (float* const* channels, int numChannels, int numSamples)
{
    const auto stereo = numChannels == 2;
    compressorHighPass.process (channels, stereo ? 2 : 1, numSamples);
    auto* left = channels[0];
    auto* right = channels[1];
    const auto cellRelease = std::pow (10.0f, (1.0f / cellReleaseSamplesPerDb) * 0.05f);

    for (int k = 0; k < numSamples; ++k)
    {
        if (! std::isfinite (targetGain))
            targetGain = 1.0f;

        // The factor is 2/pi, and the sine below undoes this mapping: a gain of 0.5 becomes 0.333
        // here and 0.5 again there. Above 1, asin would give NaN.
        const auto v = std::asin (targetGain) * 0.63661975f;
        auto l = 20.0f * std::log10 (cellState / v);
        float a;
        if (l < 0.0f)
        {
            heldOvershootDb = -1.0f;
            a = cellRelease;
        }
        else
        {
            if (! std::isfinite (l))
                l = 1.0f;
            // Holding the largest overshoot keeps the attack from slowing as the gap closes; -1
            // marks that no attack is running.
            heldOvershootDb = heldOvershootDb == -1.0f ? l : std::max (heldOvershootDb, l);
            // When compressing at 48 kHz the exponent is 1/480, so a held 4 dB leaves 0.25/4, or
            // 1/16, of the gap to a steady target after 480 samples. When limiting, one sample
            // does that.
            a = 1.0f - std::pow (0.25f / std::max (0.5f, heldOvershootDb), attackExponent);
        }

        const auto xL = left[k];
        const auto xR = stereo ? right[k] : 0.0f;
        // Read before the slot is overwritten, so this sample is ringLength old and the gain can
        // fall ahead of a peak.
        const auto delayedL = ringLeft[(size_t) ringIndex];
        const auto delayedR = ringRight[(size_t) ringIndex];
        ringLeft[(size_t) ringIndex] = std::isfinite (xL) ? xL : 0.0f;
        if (stereo)
            ringRight[(size_t) ringIndex] = std::isfinite (xR) ? xR : 0.0f;

        const auto wanted = staticGain (std::max (std::abs (xL), std::abs (xR)));
        auto e = 1.0f;
        // A falling target is taken at once, while a rising one eases back: for a wanted gain of 0
        // dB, the 2 dB floor gives an e of about 0.0021.
        if (wanted > targetGain)
            e = std::pow (10.0f, std::max (2.0f, -20.0f * std::log10 (wanted)) * releaseRate * 0.05f) - 1.0f;

        targetGain = std::min (1.0f, targetGain + (wanted - targetGain) * e);
        if (! std::isfinite (targetGain))
            targetGain = 1.0f;

        // The release factor is above 1, which is how this line tells it from an attack
        // coefficient; release multiplies the cell upward and stops at 1.
        cellState = a < 1.0f ? cellState + (v - cellState) * a : std::min (1.0f, a * cellState);
        const auto g = std::sin (cellState * 1.5707964f);
        const auto m = 20.0f * std::log10 (g);
        gainDb = gainDb > m ? m : gainDb + (m - gainDb) * meterRelease;

        left[k] = g * delayedL;
        if (stereo)
            right[k] = g * delayedR;

        if (++ringIndex == ringLength)
            ringIndex = 0;
    }
}

// Divides the signal by its envelope before tanh and multiplies it back afterwards, so the amount
// of distortion depends on drive more than on input level.
void PlainChain::saturate (float* const* channels, int numChannels, int numSamples)
{
    const auto stereo = numChannels == 2;
    juce::dsp::AudioBlock<float> block (channels, stereo ? 2 : 1, (size_t) numSamples);
    auto up = oversampling.processSamplesUp (block);
    const auto n = (int) up.getNumSamples();
    auto* left = up.getChannelPointer (0);
    auto* right = stereo ? up.getChannelPointer (1) : nullptr;

    for (int i = 0; i < n; ++i)
    {
        const auto x = stereo ? std::max (std::abs (left[i]), std::abs (right[i])) : left[i];
        // The floor keeps 1 / e finite when the input is silent.
        const auto e = (float) std::max (detector.process (x), 1.0e-7);
        envelopeBuffer[(size_t) i] = e;
        left[i] = std::tanh (drive * ((1.0f / e) * left[i]));
        if (stereo)
            right[i] = std::tanh (drive * ((1.0f / e) * right[i]));
    }

    for (int i = 0; i < n; ++i)
    {
        const auto w = compensation * envelopeBuffer[(size_t) i] * postGain;
        left[i] = w * left[i];
        if (stereo)
            right[i] = w * right[i];
    }

    oversampling.processSamplesDown (block);
}

void PlainChain::delayAsSaturation (float* const* channels, int numChannels, int numSamples, bool output)
{
    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto& line = ch == 0 ? saturationDelayLeft : saturationDelayRight;
        for (int k = 0; k < numSamples; ++k)
        {
            // Pushing before popping keeps the line's length, and so the delay, constant; an empty
            // line hands each sample straight back.
            line.push_back (channels[ch][k]);
            const auto oldest = line.front();
            line.erase (line.begin());
            if (output)
                channels[ch][k] = oldest;
        }
    }
}

void PlainChain::process (juce::AudioBuffer<float>& buffer)
{
    const auto n = buffer.getNumSamples();
    const auto c = buffer.getNumChannels();
    // For mono both pointers name channel 0, so the later copies into both work buffers have a
    // valid source.
    float* io[2] = { buffer.getWritePointer (0), buffer.getWritePointer (c > 1 ? 1 : 0) };

    const auto delayed = c > 1 ? 2 : 1;
    if (settings.bypass)
    {
        // Delay only, through the same delays.
        delayAsSaturation (io, delayed, n, true);
        for (int k = 0; k < n; ++k)
        {
            // The swap stores the new sample and yields the oldest in one step, on the ring and
            // index that compress() uses.
            for (int ch = 0; ch < c; ++ch)
                std::swap (io[ch][k], (ch == 0 ? ringLeft : ringRight)[(size_t) ringIndex]);
            if (++ringIndex == ringLength)
                ringIndex = 0;
        }
        return;
    }

    // Without saturation its delay goes first, before the high-pass.
    delayAsSaturation (io, delayed, n, settings.thd <= 0.0f);
    hostHighPass.process (io, c, n);
    std::copy (io[0], io[0] + n, workLeft.begin());
    std::copy (io[1], io[1] + n, workRight.begin());
    float* work[2] = { workLeft.data(), workRight.data() };

    if (settings.thd > 0.0f)
    {
        if (saturationOverride)
            saturationOverride (work, c, n);
        else
            saturate (work, c, n);
    }

    for (int k = 0; k < n; ++k)
    {
        workLeft[(size_t) k] *= inputGain;
        workRight[(size_t) k] *= inputGain;
    }

    compress (work, c, n);

    for (int k = 0; k < n; ++k)
    {
        workLeft[(size_t) k] *= makeup;
        workRight[(size_t) k] *= makeup;
    }

    std::copy (workLeft.begin(), workLeft.begin() + n, io[0]);
    if (c > 1)
        std::copy (workRight.begin(), workRight.begin() + n, io[1]);
}

} // namespace oracle

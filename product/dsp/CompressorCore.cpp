#include "CompressorCore.h"

#include <cmath>

CompressorCore::CompressorCore()
{
    // Constants fixed at construction from 44.1 kHz; prepare deliberately keeps them.
    setThreshold (-6.5f);
    slope = 0.25f;
    kneeDb = 2.0f;
    computeKnee();
    attackExponent = 1.0f / std::max ((float) sampleRate * 0.01f, 1.0f);
    cellReleaseSamplesPerDb = (float) (sampleRate * 0.024);
    releaseRate = 1.0f / ((float) sampleRate * 0.0025f);
    cellReleaseFactor = std::pow (10.0f, (1.0f / cellReleaseSamplesPerDb) * 0.05f);
}

void CompressorCore::prepare (double newSampleRate)
{
    ringLength = juce::jlimit (1, maxRingLength, (int) (newSampleRate * (double) 0.01f));
    ringLeft.fill (0.0f);
    ringRight.fill (0.0f);
    ringIndex = 0;

    gainDb = 1.0f;
    sampleRate = newSampleRate;
    meterRelease = 1.0f - std::exp (-1.0f / ((float) sampleRate * 0.1f));

    highPass.prepare (sampleRate);
}

void CompressorCore::setThreshold (float dB) noexcept
{
    thresholdDb = dB;
    thresholdLin = (float) std::pow (10.0, (double) dB / 20.0);
    computeKnee();
}

void CompressorCore::setMode (bool limit) noexcept
{
    slope = limit ? 0.05f : 0.25f;
    attackExponent = 1.0f / std::max ((float) sampleRate * (limit ? 0.0f : 0.01f), 1.0f);
    computeKnee();
}

void CompressorCore::computeKnee() noexcept
{
    const auto kl = std::pow (10.0f, (kneeDb + thresholdDb) * 0.05f);
    const auto tl = thresholdLin;
    auto b = 5.0f, lo = 0.1f, hi = 10000.0f;

    // Bisect (geometrically) for the b whose dB/dB slope at the knee end equals `slope`.
    for (int i = 0; i < 15; ++i)
    {
        const auto s = kl * b / (std::exp ((kl - tl) * b) * (tl * b + 1.0f) - 1.0f);

        if (slope > s)
            hi = b;
        else
            lo = b;

        b = std::sqrt (hi * lo);
    }

    kneeExponent = b;
    kneeEndOutDb = 20.0f * std::log10 ((1.0f - std::exp (-(kl - tl) * b)) / b + tl);
    kneeEndLin = kl;
}

float CompressorCore::staticGain (float peak) const noexcept
{
    if (peak < 1.0e-4f || peak < thresholdLin)
        return 1.0f;

    if (peak < kneeEndLin)
        return ((1.0f - std::exp (-(peak - thresholdLin) * kneeExponent)) / kneeExponent + thresholdLin) / peak;

    return std::pow (10.0f, ((20.0f * std::log10 (peak) - thresholdDb - kneeDb) * slope + kneeEndOutDb) * 0.05f) / peak;
}

void CompressorCore::process (float* const* channels, int numChannels, int numSamples) noexcept
{
    const auto stereo = numChannels == 2;
    highPass.process (channels, stereo ? 2 : 1, numSamples);

    auto* left = channels[0];
    auto* right = stereo ? channels[1] : nullptr;

    auto g = targetGain;
    auto h = cellState;
    auto held = heldOvershootDb;
    auto meter = gainDb.load (std::memory_order_relaxed);
    auto index = ringIndex;
    const auto p = attackExponent;
    const auto r = releaseRate;
    const auto d = ringLength;

    for (int k = 0; k < numSamples; ++k)
    {
        if (! std::isfinite (g))
            g = 1.0f;

        const auto v = std::asin (g) * 0.63661975f;
        auto l = 20.0f * std::log10 (h / v);
        float a;

        if (l < 0.0f)
        {
            held = -1.0f;
            a = cellReleaseFactor;
        }
        else
        {
            if (! std::isfinite (l))
                l = 1.0f;

            held = held == -1.0f ? l : std::max (held, l);
            a = 1.0f - std::pow (0.25f / std::max (0.5f, held), p);
        }

        // Read the sample from d samples ago before the slot takes the new one.
        const auto xL = left[k];
        const auto delayedL = ringLeft[(size_t) index];
        ringLeft[(size_t) index] = std::isfinite (xL) ? xL : 0.0f;

        auto xR = 0.0f, delayedR = 0.0f;
        if (stereo)
        {
            xR = right[k];
            delayedR = ringRight[(size_t) index];
            ringRight[(size_t) index] = std::isfinite (xR) ? xR : 0.0f;
        }

        const auto peak = std::max (std::abs (xL), std::abs (xR));
        const auto wanted = staticGain (peak);

        auto e = 1.0f;
        if (wanted > g)
        {
            const auto f = -20.0f * std::log10 (wanted);
            e = std::pow (10.0f, std::max (2.0f, f) * r * 0.05f) - 1.0f;
        }

        g = std::min (1.0f, g + (wanted - g) * e);
        if (! std::isfinite (g))
            g = 1.0f;

        if (a < 1.0f)
            h = h + (v - h) * a;
        else
            h = std::min (1.0f, a * h);

        const auto gain = std::sin (h * 1.5707964f);

        const auto m = 20.0f * std::log10 (gain);
        meter = followGainDb (meter, m, meterRelease);

        left[k] = gain * delayedL;
        if (stereo)
            right[k] = gain * delayedR;

        if (++index == d)
            index = 0;
    }

    targetGain = g;
    cellState = h;
    heldOvershootDb = held;
    ringIndex = index;
    gainDb.store (meter, std::memory_order_relaxed);
}

void CompressorCore::processDelayOnly (float* const* channels, int numChannels, int numSamples) noexcept
{
    const auto stereo = numChannels == 2;
    auto index = ringIndex;

    for (int k = 0; k < numSamples; ++k)
    {
        std::swap (channels[0][k], ringLeft[(size_t) index]);
        if (stereo)
            std::swap (channels[1][k], ringRight[(size_t) index]);

        if (++index == ringLength)
            index = 0;
    }

    ringIndex = index;
}

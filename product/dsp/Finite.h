#pragma once

#include <algorithm>
#include <cmath>

/** True when every sample of the first numSamples of each channel is finite. */
inline bool allFinite (const float* const* channels, int numChannels, int numSamples) noexcept
{
    auto sum = 0.0f;
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < numSamples; ++i)
            sum += channels[ch][i] * 0.0f; // NaN or inf makes this NaN; vectorises well

    return sum == 0.0f;
}

/** +120 dBFS: no real signal comes near it, and a finite sample far beyond it
    would drive the filters and the detector for seconds. */
constexpr float maxSaneSample = 1.0e6f;

/**
    Replaces every sample that is not finite or lies beyond maxSaneSample by
    silence, so such a sample leaves no trace in filters or detectors. A clean
    block, the usual case, costs one vectorised pass and is left untouched.
*/
inline void silenceInsaneSamples (float* const* channels, int numChannels, int numSamples) noexcept
{
    auto sum = 0.0f, largest = 0.0f;
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < numSamples; ++i)
        {
            const auto x = channels[ch][i];
            sum += x * 0.0f;
            largest = std::max (largest, std::abs (x));
        }

    if (sum == 0.0f && largest <= maxSaneSample)
        return;

    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < numSamples; ++i)
            if (! (std::abs (channels[ch][i]) <= maxSaneSample))
                channels[ch][i] = 0.0f;
}

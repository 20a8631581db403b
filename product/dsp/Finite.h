#pragma once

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

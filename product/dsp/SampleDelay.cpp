/*
 * Delays one or two channels by a whole number of samples, keeping the last length input samples
 * of each in held, oldest first. process swaps that history through the block, while remember
 * updates it identically but leaves the block alone, so calls to the two can be mixed without a
 * gap in the history. setLength clears the history.
 */
#include "SampleDelay.h"

#include <algorithm>
#include <cstring>

void SampleDelay::setLength (int samples) noexcept
{
    length = std::clamp (samples, 0, maxLength);
    reset();
}

void SampleDelay::reset() noexcept
{
    std::memset (held, 0, sizeof (held));
}

void SampleDelay::process (float* const* channels, int numChannels, int numSamples) noexcept
{
    if (length == 0 || numSamples <= 0)
        return;

    processChannel (channels[0], held[0], numSamples);
    if (numChannels == 2)
        processChannel (channels[1], held[1], numSamples);
}

void SampleDelay::remember (const float* const* channels, int numChannels, int numSamples) noexcept
{
    if (length == 0 || numSamples <= 0)
        return;

    rememberChannel (channels[0], held[0], numSamples);
    if (numChannels == 2)
        rememberChannel (channels[1], held[1], numSamples);
}

void SampleDelay::processChannel (float* samples, float* heldSamples, int numSamples) noexcept
{
    const auto bytes = [] (int count) { return (size_t) count * sizeof (float); };

    if (numSamples >= length)
    {
        // The block's tail is saved before the shift overwrites it. With length 3, held (a, b, c)
        // and block 1 to 5, the block becomes a, b, c, 1, 2 and held 3, 4, 5.
        float newest[maxLength];
        std::memcpy (newest, samples + numSamples - length, bytes (length));
        std::memmove (samples + length, samples, bytes (numSamples - length));
        std::memcpy (samples, heldSamples, bytes (length));
        std::memcpy (heldSamples, newest, bytes (length));
    }
    else
    {
        // Held samples, then the block: the block takes the oldest, the rest stays held.
        float joined[2 * maxLength];
        // With length 3, held (a, b, c) and block 1, 2, the block becomes a, b and held c, 1, 2.
        std::memcpy (joined, heldSamples, bytes (length));
        std::memcpy (joined + length, samples, bytes (numSamples));
        std::memcpy (samples, joined, bytes (numSamples));
        std::memcpy (heldSamples, joined + numSamples, bytes (length));
    }
}

void SampleDelay::rememberChannel (const float* samples, float* heldSamples, int numSamples) noexcept
{
    const auto bytes = [] (int count) { return (size_t) count * sizeof (float); };

    if (numSamples >= length)
    {
        std::memcpy (heldSamples, samples + numSamples - length, bytes (length));
    }
    else
    {
        // The ranges can overlap, hence memmove; it must precede the append, which overwrites the
        // end of held.
        std::memmove (heldSamples, heldSamples + numSamples, bytes (length - numSamples));
        std::memcpy (heldSamples + length - numSamples, samples, bytes (numSamples));
    }
}

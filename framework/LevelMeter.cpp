/*
 * Turns audio samples into peak levels through a one-slot exchange between two threads.
 * pushSamples fills collectBuffer and copies it to displayBuffer while blockReady is false;
 * deliverLevels reads displayBuffer while it is true, then clears the flag. That flag is the
 * exchange's whole synchronisation, so neither side may touch displayBuffer out of turn.
 */
#include "LevelMeter.h"

namespace quillon
{

LevelMeter::LevelMeter (const juce::String& meterName) : name (meterName)
{
    for (auto* envelope : { &leftEnvelope, &rightEnvelope })
    {
        // Each detector steps once per delivered block, not once per sample, so its times are
        // reckoned at the timer's rate.
        envelope->detectorRate = (double) refreshRate;
        envelope->setAttackMs (0.0);   // instant rise
        envelope->setReleaseMs (20.0);
    }

    displayBuffer.clear();
    collectBuffer.clear();

    // Integer division gives 1000 / 24 = 41 ms.
    timer.startTimer (refreshRate >= 1 ? 1000 / refreshRate : 0);
}

void LevelMeter::pushSamples (const float* left, const float* right, int numSamples) noexcept
{
    auto* collectLeft = collectBuffer.getWritePointer (0);
    auto* collectRight = collectBuffer.getWritePointer (1);

    for (int i = 0; i < numSamples; ++i)
    {
        // The test precedes the write, so a full block is handed over when sample 257 arrives. The
        // index restarts even if the block is dropped.
        if (writeIndex == blockSize)
        {
            // Hand the block over only if the last one was consumed; otherwise drop it.
            if (! blockReady.load (std::memory_order_acquire))
            {
                displayBuffer.copyFrom (0, 0, collectBuffer, 0, 0, blockSize);
                displayBuffer.copyFrom (1, 0, collectBuffer, 1, 0, blockSize);
                blockReady.store (true, std::memory_order_release);
            }

            writeIndex = 0;
        }

        collectLeft[writeIndex] = std::abs (left[i]);
        collectRight[writeIndex] = std::abs (right[i]);
        ++writeIndex;
    }
}

void LevelMeter::pushBuffer (const juce::AudioBuffer<float>& buffer) noexcept
{
    const auto channels = buffer.getNumChannels();

    if (channels == 2)
        pushSamples (buffer.getReadPointer (0), buffer.getReadPointer (1), buffer.getNumSamples());
    else if (channels == 1)
        pushSamples (buffer.getReadPointer (0), buffer.getReadPointer (0), buffer.getNumSamples());
}

void LevelMeter::deliverLevels()
{
    if (! blockReady.load (std::memory_order_acquire))
        return;

    const auto right = (float) rightEnvelope.process (displayBuffer.getMagnitude (1, 0, blockSize));
    const auto left = (float) leftEnvelope.process (displayBuffer.getMagnitude (0, 0, blockSize));
    listeners.call ([left, right] (Listener& l) { l.levelsChanged (left, right); });

    // Cleared last: an earlier release would let the audio thread overwrite displayBuffer while it
    // is being measured.
    blockReady.store (false, std::memory_order_release);
}

} // namespace quillon

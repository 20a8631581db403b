#pragma once

#include "EnvelopeDetector.h"
#include "MessageThreadTimer.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <atomic>

namespace quillon
{

/**
    Carries the levels of one stereo measuring point from the audio thread to
    the editor. The audio thread collects absolute sample values in blocks of
    256 and hands a complete block over through a one-slot exchange; 24 times
    a second the message thread turns the last block into one smoothed peak
    per channel and tells the listeners, last-added first. May be destroyed on
    any thread (hosts free processors on their own).
*/
class LevelMeter
{
public:
    static constexpr int refreshRate = 24;
    static constexpr int blockSize = 256;

    struct Listener
    {
        virtual ~Listener() = default;
        /** Message thread: linear peak levels, 1.0 = full scale. */
        virtual void levelsChanged (float left, float right) = 0;
    };

    explicit LevelMeter (const juce::String& meterName);

    const juce::String& getName() const noexcept { return name; }

    /** Audio thread. left and right may be the same pointer for a mono signal. */
    void pushSamples (const float* left, const float* right, int numSamples) noexcept;
    /** Audio thread. One channel feeds both meter channels; counts other than 1 or 2 are ignored. */
    void pushBuffer (const juce::AudioBuffer<float>& buffer) noexcept;

    void addListener (Listener* listener)    { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    /** What the timer does: consumes a handed-over block, if any, and tells the listeners. */
    void deliverLevels();

private:
    const juce::String name;
    juce::ListenerList<Listener> listeners;
    EnvelopeDetector leftEnvelope, rightEnvelope;
    juce::AudioBuffer<float> displayBuffer { 2, blockSize };
    juce::AudioBuffer<float> collectBuffer { 2, blockSize };
    int writeIndex = 0;
    std::atomic<bool> blockReady { false };
    // Last, so it is gone before anything its calls use.
    MessageThreadTimer timer { [this] { deliverLevels(); } };

    JUCE_DECLARE_NON_COPYABLE (LevelMeter)
};

} // namespace quillon

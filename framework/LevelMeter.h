#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace quillon
{

/** Carries the levels of one stereo measuring point from the audio thread to
    the editor. Measuring arrives with the DSP; until then pushes are no-ops. */
class LevelMeter
{
public:
    explicit LevelMeter (const juce::String& meterName) : name (meterName) {}

    const juce::String& getName() const noexcept { return name; }

    void pushSamples (const float* /*left*/, const float* /*right*/, int /*numSamples*/) noexcept {}
    void pushBuffer (const juce::AudioBuffer<float>& /*buffer*/) noexcept {}

private:
    const juce::String name;

    JUCE_DECLARE_NON_COPYABLE (LevelMeter)
};

} // namespace quillon

#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace quillon
{

/**
    A named audio clip that travels inside the state document as an embedded
    32-bit WAV file (JUCE base-64). The element's tag is the slot's name.
*/
class AudioFileSlot
{
public:
    explicit AudioFileSlot (const juce::String& slotName) : name (slotName) {}

    /** The slot's element, or nothing while the slot is empty. */
    std::unique_ptr<juce::XmlElement> createXml() const;

    /**
        Loads the clip from an element of the slot's name. Data that does not
        decode leaves the slot as it was; data that decodes but is no WAV, or
        a WAV at a rate above maxSampleRate, empties it. Never reads or
        allocates more samples than the WAV data holds, whatever "Length" claims.
    */
    void loadXml (const juce::XmlElement&);

    /** The WAV writer keeps bytes per second in an int, and the slot writes two
        32-bit channels: a clip at a higher rate could not be saved again. */
    static constexpr double maxSampleRate = (double) (std::numeric_limits<int>::max() / 8);

    /** Drops the clip. */
    void clear() { buffer.reset(); }

    juce::String name, fileName;
    int loopStart = 0, loopEnd = 0, length = 0;
    std::unique_ptr<juce::AudioBuffer<float>> buffer;
    double sampleRate = 44100.0;
};

} // namespace quillon

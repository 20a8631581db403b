#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

namespace quillon
{

struct SequencerStep
{
    int first = 0, second = 0;
    float level = 0.5f;
    float unused = 1.0f; // not stored
    bool flag = false;
};

/**
    The arpeggiator/sequencer pattern that every state document carries in its
    "SeqPreset" child. This product never changes it, but documents of the
    framework's other products fill it, so it is read and written in full.
*/
class SequencerPreset
{
public:
    /** Element "SeqPreset"; writing always stores version 2. */
    std::unique_ptr<juce::XmlElement> createXml();
    /** Reads a "SeqPreset" element; anything else (or nothing) changes nothing. */
    void loadXml (const juce::XmlElement*);

    std::vector<SequencerStep> steps;
    int arpMode = 0;
    int numSteps = 16;
    double speed = 0.0;
    juce::String name { "---" };
    bool human = false;
    int version = 2;

    juce::CriticalSection lock;
    std::vector<std::function<void()>> listeners;
};

} // namespace quillon

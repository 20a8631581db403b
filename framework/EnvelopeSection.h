#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

namespace quillon
{

/**
    A breakpoint envelope an instrument keeps in the state, stored as a child
    element named after it. times are fractions of the table, amps levels,
    curves the shape of each segment.
*/
class EnvelopeSection
{
public:
    explicit EnvelopeSection (const juce::String& sectionName) : name (sectionName) {}

    std::unique_ptr<juce::XmlElement> createXml() const;
    /** Reads the element; Mode then sets the sustain and loop switches. */
    void loadXml (const juce::XmlElement&);
    /** Fills the table with numValues points of the curve. */
    void renderTable (int numValues);

    const juce::String name;
    int loopStart = 0, loopEnd = 0, polarity = 0, mode = 0, grid = 0, trigger = 0, source = 0;
    bool sustainOn = false;
    bool loopOn = false, loopBothWays = false;
    juce::String presetName;
    std::vector<float> times, amps, curves;
    std::vector<int> curveTypes;

    bool tableEnabled = false;
    int tableSize = 0;
    std::vector<float> table;
    std::vector<std::function<void (EnvelopeSection&)>> listeners;
};

} // namespace quillon

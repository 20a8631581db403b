#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

namespace quillon
{

/** n numbers stored as one attribute: as short numbers, or in percent mode as whole hundredths. */
class MultiValueList
{
public:
    MultiValueList (const juce::String& listName, int count, float startValue = 0.0f, bool percentMode = false);

    void writeTo (juce::XmlElement& element) const;
    /** An empty or absent text changes nothing; at most n items are taken. */
    void readFrom (const juce::XmlElement& element);

    std::vector<float> getValues() const;
    void setValue (int index, float value);

    const juce::String name;
    const int size;
    const bool percent;
    std::vector<std::function<void (MultiValueList&)>> listeners;

private:
    juce::CriticalSection lock;
    std::vector<float> values; // room for size + 4, as the format has always had
};

} // namespace quillon

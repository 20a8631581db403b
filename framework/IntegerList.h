#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

namespace quillon
{

/** A fixed-length list of integers, stored as one attribute of the state's root. */
class IntegerList
{
public:
    IntegerList (const juce::String& listName, int size);

    void writeTo (juce::XmlElement& root) const;
    /** Entries past the stored items become their own position; items past the end are ignored. */
    void readFrom (const juce::XmlElement& root);

    std::vector<int> getValues() const;
    void setValues (std::vector<int>);

    const juce::String name;
    std::vector<std::function<void()>> listeners;

private:
    juce::CriticalSection lock;
    std::vector<int> values;
};

} // namespace quillon

#pragma once

#include "MultiValueList.h"

namespace quillon
{

/** A variable number of multi-value lists of m values each, stored as one child element. */
class ValueGroup
{
public:
    ValueGroup (const juce::String& groupName, int numValuesPerList) : name (groupName), valuesPerList (numValuesPerList) {}

    std::unique_ptr<juce::XmlElement> createXml() const;
    /** Rebuilds the lists from the element. The group asks for at most as many
        lists as the element carries attributes, so "size" cannot make it allocate without bound. */
    void loadXml (const juce::XmlElement&);

    MultiValueList& addList();

    const juce::String name;
    const int valuesPerList;
    juce::OwnedArray<MultiValueList> lists;
    std::vector<std::function<void (ValueGroup&)>> listeners;
};

} // namespace quillon

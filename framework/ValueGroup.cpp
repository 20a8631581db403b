/*
 * Creates, stores and reloads the lists of a group, and passes a change reported by one of them on
 * to the group's own listeners.
 */
#include "ValueGroup.h"

namespace quillon
{

MultiValueList& ValueGroup::addList()
{
    // The name ends in the list's index, so a group "G" holds G0, G1 and so on.
    auto* list = lists.add (new MultiValueList (name + juce::String (lists.size()), valuesPerList));
    list->listeners.push_back ([this] (MultiValueList&)
    {
        for (auto& listener : listeners)
            listener (*this);
    });
    return *list;
}

std::unique_ptr<juce::XmlElement> ValueGroup::createXml() const
{
    auto xml = std::make_unique<juce::XmlElement> (name);
    xml->setAttribute ("size", lists.size());

    for (auto* list : lists)
        list->writeTo (*xml);

    return xml;
}

void ValueGroup::loadXml (const juce::XmlElement& xml)
{
    lists.clear();
    // Size 5 with three attributes, size included, makes three lists.
    const auto count = juce::jmin (xml.getIntAttribute ("size", 0), xml.getNumAttributes());

    for (int i = 0; i < count; ++i)
        addList().readFrom (xml);
}

} // namespace quillon

/*
 * Keeps a fixed-length list of numbers and stores it as one comma-separated attribute. The lock
 * guards the values, while readFrom calls the listeners after releasing it, so they can call
 * getValues or setValue freely.
 */
#include "MultiValueList.h"
#include "StateText.h"

namespace quillon
{

MultiValueList::MultiValueList (const juce::String& listName, int count, float startValue, bool percentMode)
    : name (listName), size (juce::jmax (0, count)), percent (percentMode),
      values ((size_t) size + 4, startValue)
{
}

void MultiValueList::writeTo (juce::XmlElement& element) const
{
    const juce::ScopedLock sl (lock);
    juce::StringArray items;

    // Percent mode cuts toward zero: 0.256 is written as 25 and read back as 0.25.
    for (int i = 0; i < size; ++i)
        items.add (percent ? juce::String ((int) (values[(size_t) i] * 100.0f)) : StateText::shortNumber (values[(size_t) i]));

    element.setAttribute (name, items.joinIntoString (","));
}

void MultiValueList::readFrom (const juce::XmlElement& element)
{
    const auto items = StateText::splitList (element.getStringAttribute (name));

    if (items.isEmpty())
        return;

    {
        const juce::ScopedLock sl (lock);
        // A shorter text leaves the remaining values unchanged.
        for (int i = 0; i < juce::jmin (size, items.size()); ++i)
            values[(size_t) i] = percent ? (float) items[i].getIntValue() / 100.0f : StateText::toFloat (items[i]);
    }

    for (auto& listener : listeners)
        listener (*this);
}

std::vector<float> MultiValueList::getValues() const
{
    const juce::ScopedLock sl (lock);
    // Copies the first size values; the four spare ones stay out.
    return { values.begin(), values.begin() + size };
}

void MultiValueList::setValue (int index, float value)
{
    const juce::ScopedLock sl (lock);
    if (juce::isPositiveAndBelow (index, size))
        values[(size_t) index] = value;
}

} // namespace quillon

/*
 * Keeps a fixed number of integers behind a lock and moves them to and from an attribute of the
 * state's XML root.
 */
#include "IntegerList.h"
#include "StateText.h"

namespace quillon
{

IntegerList::IntegerList (const juce::String& listName, int size)
    : name (listName), values ((size_t) juce::jmax (0, size))
{
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = (int) i;
}

void IntegerList::writeTo (juce::XmlElement& root) const
{
    const juce::ScopedLock sl (lock);
    root.setAttribute (name, StateText::joinList (values, [] (int v) { return juce::String (v); }));
}

void IntegerList::readFrom (const juce::XmlElement& root)
{
    const auto items = StateText::splitList (root.getStringAttribute (name));

    {
        const juce::ScopedLock sl (lock);
        // With four values and stored items 5 and 7, the list becomes 5, 7, 2, 3.
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = (int) i < items.size() ? items[(int) i].getIntValue() : (int) i;
    }

    // Called after the lock is released, so a slow listener does not hold up other threads.
    for (auto& listener : listeners)
        listener();
}

std::vector<int> IntegerList::getValues() const
{
    const juce::ScopedLock sl (lock);
    return values;
}

void IntegerList::setValues (std::vector<int> newValues)
{
    const juce::ScopedLock sl (lock);
    // A shorter list is filled up with zeros, not positions, and a longer one is cut. Listeners
    // are not told.
    newValues.resize (values.size());
    values = std::move (newValues);
}

} // namespace quillon

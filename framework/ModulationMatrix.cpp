/*
 * Holds the modulation routing table and moves it to and from XML. Edits come in through changeRow
 * for one row or loadXml for all of them, and both report each row through tell while the lock is
 * held. The lock is re-entrant, so a listener may read the matrix on the same thread, but it must
 * not wait for another thread that needs the lock.
 */
#include "ModulationMatrix.h"
#include "StateText.h"

namespace quillon
{

// A negative row count gives an empty table. destinationValues is sized from the member
// destinationNames, which works because that member is declared, and so initialised, before it.
ModulationMatrix::ModulationMatrix (int numRows, juce::StringArray sources, juce::StringArray destinations)
    : rows ((size_t) juce::jmax (0, numRows)),
      sourceNames (std::move (sources)),
      destinationNames (std::move (destinations)),
      destinationValues ((size_t) destinationNames.size(), 0.0f)
{
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i].index = (int) i;
}

std::unique_ptr<juce::XmlElement> ModulationMatrix::createXml() const
{
    const juce::ScopedLock sl (lock);
    auto xml = std::make_unique<juce::XmlElement> ("Matrix");

    for (size_t i = 0; i < rows.size(); ++i)
    {
        const auto& row = rows[i];
        const auto prefix = "Row" + juce::String ((int) i);
        xml->setAttribute (prefix + "source", row.source);
        xml->setAttribute (prefix + "sourceName", row.sourceName);
        xml->setAttribute (prefix + "dest", row.destination);
        xml->setAttribute (prefix + "destName", row.destinationName);
        xml->setAttribute (prefix + "enabled", row.enabled ? 1 : 0);
        xml->setAttribute (prefix + "modAmt", (double) row.amount);
        xml->setAttribute (prefix + "index", row.index);
    }

    return xml;
}

void ModulationMatrix::changeRow (int index, const std::function<void (ModulationRow&)>& change)
{
    const juce::ScopedLock sl (lock);

    // An index outside the table changes nothing and tells nobody.
    if (! juce::isPositiveAndBelow (index, (int) rows.size()))
        return;

    change (rows[(size_t) index]);
    tell (rows[(size_t) index]);
}

void ModulationMatrix::tell (const ModulationRow& row)
{
    for (auto& listener : listeners)
        listener (row);
}

void ModulationMatrix::loadXml (const juce::XmlElement* xml)
{
    const juce::ScopedLock sl (lock);

    for (size_t i = 0; i < rows.size(); ++i)
    {
        auto& row = rows[i];

        // The source fields are left out here on purpose of the reset: the row becomes free
        // through destination 0, with its amount back at 1.
        if (xml == nullptr)
        {
            row.destination = 0;
            row.destinationName = "---";
            row.enabled = false;
            row.amount = 1.0f;
        }
        else
        {
            const auto prefix = "Row" + juce::String ((int) i);
            // Applies a value only if its attribute exists, so a partial state leaves the other
            // fields of the row as they were.
            auto take = [&] (const char* suffix, auto apply)
            {
                const auto attribute = prefix + suffix;
                if (xml->hasAttribute (attribute))
                    apply (xml->getStringAttribute (attribute));
            };

            take ("source",     [&] (const juce::String& v) { row.source = v.getIntValue(); });
            take ("sourceName", [&] (const juce::String& v) { row.sourceName = v; });
            take ("dest",       [&] (const juce::String& v) { row.destination = v.getIntValue(); });
            take ("destName",   [&] (const juce::String& v) { row.destinationName = v; });
            take ("enabled",    [&] (const juce::String& v) { row.enabled = v.getIntValue() != 0; });
            take ("modAmt",     [&] (const juce::String& v) { row.amount = StateText::toFloat (v); });
            take ("index",      [&] (const juce::String& v) { row.index = v.getIntValue(); });
        }

        // Position overrides any stored index. The parameter menu uses row.index to look up rows,
        // so the two must agree.
        row.index = (int) i;
        row.destinationCopy = row.destination;
        tell (row);
    }
}

} // namespace quillon

#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

namespace quillon
{

struct ModulationRow
{
    bool enabled = false;
    juce::String sourceName { "---" }, destinationName { "---" };
    int source = 0, destination = 0, index = 0;
    float amount = 1.0f;
    int destinationCopy = 0;

    bool isFree() const noexcept { return destination == 0; }
};

/**
    Modulation sources routed to parameter destinations, stored as the "Matrix"
    child: seven attributes per row ("Row" + i + "source", ...). Rows are
    written and read under the matrix's lock, and listeners are told while it
    is held.
*/
class ModulationMatrix
{
public:
    ModulationMatrix (int numRows, juce::StringArray sourceNames, juce::StringArray destinationNames);

    std::unique_ptr<juce::XmlElement> createXml() const;
    /** nullptr (no "Matrix" child) frees every destination but keeps the sources. */
    void loadXml (const juce::XmlElement*);

    /** Changes one row under the lock and tells the listeners while it is held. */
    void changeRow (int index, const std::function<void (ModulationRow&)>& change);

    juce::CriticalSection lock;
    std::vector<ModulationRow> rows;
    juce::StringArray sourceNames, destinationNames;
    /** One value per destination, for the knob of that destination. */
    std::vector<float> destinationValues;
    std::vector<std::function<void (const ModulationRow&)>> listeners;

private:
    void tell (const ModulationRow&);
};

} // namespace quillon

/*
 * Converts the step pattern and its settings to and from a SeqPreset element. Both directions hold
 * the lock while they touch the fields, and loading releases it before it calls the listeners. The
 * steps travel as one flat comma-separated list, so the reader needs the version to know where
 * each step ends.
 */
#include "SequencerPreset.h"
#include "StateText.h"

namespace quillon
{

std::unique_ptr<juce::XmlElement> SequencerPreset::createXml()
{
    const juce::ScopedLock sl (lock);
    version = 2;

    auto xml = std::make_unique<juce::XmlElement> ("SeqPreset");
    xml->setAttribute ("Version", version);
    // A step with first 60, second 2, level 0.5 and the flag set becomes "60,2,0.50000,1".
    xml->setAttribute ("Seq", StateText::joinList (steps, [] (const SequencerStep& s)
    {
        return juce::String (s.first) + "," + juce::String (s.second) + ","
               + juce::String (s.level, 5) + "," + (s.flag ? "1" : "0");
    }));
    xml->setAttribute ("Speed", speed);
    xml->setAttribute ("Steps", numSteps);
    xml->setAttribute ("ArpMode", arpMode);
    xml->setAttribute ("Name", name);
    xml->setAttribute ("Human", human ? 1 : 0);
    return xml;
}

void SequencerPreset::loadXml (const juce::XmlElement* xml)
{
    if (xml == nullptr || ! xml->hasTagName ("SeqPreset"))
        return;

    {
        const juce::ScopedLock sl (lock);
        // A document without a Version counts as version 1 and is read in groups of three.
        version = xml->getIntAttribute ("Version", 1);
        steps.clear();

        // Version 2 stores four items per step; older documents three, without the flag.
        // A short last group still makes a step, its missing items reading as 0.
        const auto items = StateText::splitList (xml->getStringAttribute ("Seq"));
        const auto groupSize = version == 2 ? 4 : 3;

        // Indexing a StringArray past its end gives an empty string, so seven version 2 items make
        // two steps, the second with its flag off.
        for (int i = 0; i < items.size(); i += groupSize)
        {
            SequencerStep step;
            step.first = items[i].getIntValue();
            step.second = items[i + 1].getIntValue();
            step.level = StateText::toFloat (items[i + 2]);
            step.flag = groupSize == 4 && StateText::toDouble (items[i + 3]) != 0.0;
            steps.push_back (step);
        }

        // Settings absent from the element keep their current values, whereas an absent Seq leaves
        // no steps.
        speed = StateText::doubleAttribute (*xml, "Speed", speed);
        numSteps = xml->getIntAttribute ("Steps", numSteps);
        arpMode = xml->getIntAttribute ("ArpMode", arpMode);
        name = xml->getStringAttribute ("Name", name);

        if (xml->hasAttribute ("Human"))
            human = xml->getIntAttribute ("Human") != 0;
    }

    for (auto& listener : listeners)
        listener();
}

} // namespace quillon

/*
 * Saves an envelope as XML attributes, reads it back and renders its breakpoints into a table of
 * levels. loadXml replaces the points, derives the switches from the mode, tells the listeners and
 * last redraws the table at its remembered size if tables are enabled.
 */
#include "EnvelopeSection.h"
#include "StateText.h"

namespace quillon
{

namespace
{
    juce::String floatList (const std::vector<float>& v)
    {
        return StateText::joinList (v, [] (float x) { return StateText::shortNumber (x); });
    }

    // T selects the conversion: integral lists are read as ints, others through toFloat.
    template <typename T>
    std::vector<T> readList (const juce::XmlElement& xml, const char* attribute)
    {
        std::vector<T> v;
        for (const auto& item : StateText::splitList (xml.getStringAttribute (attribute)))
            v.push_back (std::is_integral<T>::value ? (T) item.getIntValue() : (T) StateText::toFloat (item));
        return v;
    }
}

// The loop switches and the table are not stored, since loadXml derives them again.
std::unique_ptr<juce::XmlElement> EnvelopeSection::createXml() const
{
    auto xml = std::make_unique<juce::XmlElement> (name);
    xml->setAttribute ("LoopStart", loopStart);
    xml->setAttribute ("LoopEnd", loopEnd);
    xml->setAttribute ("SustainOn", sustainOn ? 1 : 0);
    xml->setAttribute ("Polarity", polarity);
    xml->setAttribute ("Mode", mode);
    xml->setAttribute ("Grid", grid);
    xml->setAttribute ("Trigger", trigger);
    xml->setAttribute ("PresetName", presetName);
    xml->setAttribute ("times", floatList (times));
    xml->setAttribute ("amps", floatList (amps));
    xml->setAttribute ("curveTypes", StateText::joinList (curveTypes, [] (int x) { return juce::String (x); }));
    xml->setAttribute ("curves", floatList (curves));
    xml->setAttribute ("Source", source);
    return xml;
}

void EnvelopeSection::loadXml (const juce::XmlElement& xml)
{
    loopStart = xml.getIntAttribute ("LoopStart");
    loopEnd = xml.getIntAttribute ("LoopEnd");
    polarity = xml.getIntAttribute ("Polarity");
    mode = xml.getIntAttribute ("Mode");
    grid = xml.getIntAttribute ("Grid");
    trigger = xml.getIntAttribute ("Trigger");
    source = xml.getIntAttribute ("Source");
    sustainOn = xml.getBoolAttribute ("SustainOn");

    // Keeps the current name when the attribute is absent, unlike the numbers above, which fall
    // back to 0.
    if (xml.hasAttribute ("PresetName"))
        presetName = xml.getStringAttribute ("PresetName");

    times = readList<float> (xml, "times");
    amps = readList<float> (xml, "amps");
    curveTypes = readList<int> (xml, "curveTypes");
    curves = readList<float> (xml, "curves");

    // Modes 0 to 3 overrule the SustainOn value just read; any other mode keeps it and leaves the
    // loop switches as they were.
    switch (mode)
    {
        case 0: loopOn = false; loopBothWays = false; sustainOn = false; break;
        case 1: loopOn = false; loopBothWays = false; sustainOn = true;  break;
        case 2: loopOn = true;  loopBothWays = false; sustainOn = true;  break;
        case 3: loopOn = true;  loopBothWays = true;  sustainOn = false; break;
        default: break;
    }

    // Listeners run before the redraw: changes they make to the points reach the new table, but
    // the table they see is still the old one.
    for (auto& listener : listeners)
        listener (*this);

    if (tableEnabled)
        renderTable (tableSize);
}

void EnvelopeSection::renderTable (int numValues)
{
    tableSize = juce::jmax (0, numValues);
    table.assign ((size_t) tableSize, 0.0f);

    // Lists of unequal length are cut to the shorter one, so indexing both stays in range.
    const auto numPoints = (int) juce::jmin (times.size(), amps.size());

    if (numPoints < 2)
    {
        std::fill (table.begin(), table.end(), numPoints == 1 ? amps[0] : 0.0f);
        return;
    }

    const auto n = (double) tableSize;
    int segment = 0, step = 0;
    float last = amps[0];

    for (auto& value : table)
    {
        const auto j = (size_t) segment;
        const auto span = segment == 0 ? (double) times[1] : (double) times[j + 1] - (double) times[j];
        // In table values: 512 values and a span of 0.25 give 128. The minimum of 1 avoids
        // dividing by zero when two points share a time.
        const auto length = juce::jmax (1.0, n * span);
        const auto k = j < curves.size() ? (double) curves[j] : 0.0;
        // m is the share of the change done halfway through the segment: a curve of 0.5 gives a
        // straight line, while 0, also used for a missing entry, gives 0.999, almost a jump. The
        // lower limit keeps 1 / m finite.
        const auto m = juce::jmax (0.005, juce::jmin (1.0 - k, 0.999));
        const auto x = step / length;
        const auto shaped = amps[j] + (amps[j + 1] - amps[j]) * x / ((1.0 - 1.0 / m) * (x - 1.0) + x);

        // Past its end the last segment's curve may run off to infinity: hold the level there.
        value = std::isfinite (shaped) ? (float) shaped : last;
        last = value;

        // A length of 2.5 takes three values, steps 0 to 2. The last segment is never left, so x
        // may exceed 1 there.
        if (step + 1 >= length && segment < numPoints - 2)
        {
            ++segment;
            step = 0;
        }
        else
        {
            ++step;
        }
    }
}

} // namespace quillon

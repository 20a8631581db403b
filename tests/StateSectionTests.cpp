/*
 * Checks how the parts of the state document turn into text and back: single numbers, integer and
 * float lists, groups of lists, the modulation matrix and envelopes. Most tests fill one object,
 * write it to XML, load that into a second object and compare the two. Others feed in hand-written
 * XML to fix what absent, surplus or unreadable values do, which differs from section to section.
 * The last test gives two processors the same sections and passes a whole document between them.
 */
#include "ProcessorHarness.h"

#include "framework/StateText.h"

#include <gtest/gtest.h>

using namespace quillon;

namespace
{
    std::unique_ptr<juce::XmlElement> parse (const juce::String& text) { return juce::parseXML (text); }

    // Joins values as text so that a whole list is compared in one check; an empty vector gives an
    // empty string.
    template <typename T>
    juce::String join (const std::vector<T>& v)
    {
        juce::StringArray s;
        for (auto x : v)
            s.add (juce::String (x));
        return s.joinIntoString (",");
    }
}

TEST (StateText, ShortNumbersHaveSixSignificantDigits)
{
    EXPECT_EQ (StateText::shortNumber (0.5f), "0.5");
    EXPECT_EQ (StateText::shortNumber (1.0e-7f), "1e-07");
    EXPECT_EQ (StateText::shortNumber (1.0f / 3.0f), "0.333333");
    EXPECT_EQ (StateText::shortNumber (2.0f), "2");
}

TEST (StateText, NumbersReadAsJuceReadsThemWithoutItsExponentOverflow)
{
    const auto inf = std::numeric_limits<double>::infinity();
    // The cases lie on both sides of nine exponent digits, not counting leading zeros. Beyond
    // that, a positive exponent gives infinity with the number's sign and a negative one gives
    // zero, while a text with no number before the exponent stays zero.
    const struct { const char* text; double expected; } cases[] = {
        { "0.25",                  0.25 },
        { " -2.5e-1",              -0.25 },
        { "1e0000000000005",       1e5 },   // leading zeros are no digits
        { "2e999999999",           inf },   // nine digits: JUCE's own reading
        { "1e99999999999",         inf },
        { "-1e+99999999999",       -inf },
        { "1e-99999999999",        0.0 },
        { "e99999999999",          0.0 },   // no number before it
        { "abc",                   0.0 },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (StateText::toDouble (c.text), c.expected) << c.text;
        // Minus zero compares equal to zero, so the sign needs its own check.
        EXPECT_EQ (std::signbit (StateText::toDouble (c.text)), std::signbit (c.expected)) << c.text;
    }

    // The value is too small for a double and becomes zero, but it keeps its minus sign.
    EXPECT_EQ (StateText::toDouble ("-1e-12345678901"), 0.0);
    EXPECT_TRUE (std::signbit (StateText::toDouble ("-1e-12345678901")));
}

TEST (StateText, HugeExponentsInADocumentLoadAsTheirLimits)
{
    // Found by the state fuzzer: an exponent of twenty digits overflowed JUCE's number reading.
    testing_support::Harness h;
    auto& state = h.processor->state;
    // Three values take three paths: an infinite parameter is replaced by its default, one that
    // shrinks to zero is stored as zero, and the sequencer speed is kept even when it is infinite.
    state.loadStateXml (parse ("<PluginState PresetVersion=\"1\" input=\"1e99999999999\" makeup=\"3e-99999999999\">"
                               "<SeqPreset Speed=\"0.00E000000000000000018446744073709551615\"/></PluginState>").get());

    EXPECT_EQ (state.findParameter ("input")->getValue(), state.findParameter ("input")->getDefaultValue())
        << "infinity is no value: the default stands";
    EXPECT_EQ (state.findParameter ("makeup")->getValue(), 0.0f);
    EXPECT_EQ (state.sequencerPreset.speed, std::numeric_limits<double>::infinity()) << "as JUCE reads 0e400";
}

TEST (IntegerList, ReadRules)
{
    // An item that is absent takes its own position as its value, so "4,3" leaves 2, 3 and 4 in
    // the last three places. An item that is present but is no number reads as 0.
    const struct { const char* text; const char* values; } cases[] = {
        { "4,3",          "4,3,2,3,4" },  // the rest count up from their position
        { "",             "0,1,2,3,4" },
        { "9,8,7,6,5,4,3", "9,8,7,6,5" }, // items past the end are ignored
        { "x,-2",         "0,-2,2,3,4" },
    };

    for (const auto& c : cases)
    {
        IntegerList list ("ints", 5);
        // Sevens occur in the expected results of no case, so a value that the read left untouched
        // would show.
        list.setValues ({ 7, 7, 7, 7, 7 });
        auto root = parse ("<PluginState/>");
        // An empty text in the table means that the attribute is left out altogether.
        if (*c.text != 0)
            root->setAttribute ("ints", c.text);

        int told = 0;
        list.listeners.push_back ([&] { ++told; });
        list.readFrom (*root);
        EXPECT_EQ (join (list.getValues()), c.values) << c.text;
        // Listeners hear one call per read, not one per value.
        EXPECT_EQ (told, 1);
    }
}

TEST (MultiValueList, ReadRulesInBothModes)
{
    MultiValueList floats ("mv", 4, 0.25f);
    floats.readFrom (*parse ("<R mv=\"1,2,3,4,5,6\"/>"));
    EXPECT_EQ (join (floats.getValues()), "1,2,3,4") << "the first n items; the rest ignored";

    // Unlike IntegerList, this list does not go back to defaults when its attribute is absent.
    floats.readFrom (*parse ("<R mv=\"\"/>"));
    floats.readFrom (*parse ("<R/>"));
    EXPECT_EQ (join (floats.getValues()), "1,2,3,4") << "an empty or absent text changes nothing";

    floats.readFrom (*parse ("<R mv=\"0.5\"/>"));
    // Only the first value is replaced; the three that the text does not reach keep what they had.
    EXPECT_EQ (join (floats.getValues()), "0.5,2,3,4");

    // The last constructor argument switches the text to whole hundredths: 0.257 becomes 25.7 and
    // is written as 25. The negative value tells cutting from rounding down, as -1.9 becomes -1
    // and not -2.
    MultiValueList percent ("pc", 3, 0.0f, true);
    percent.setValue (0, 0.257f);
    percent.setValue (1, 1.0f);
    percent.setValue (2, -0.019f);
    juce::XmlElement out ("R");
    percent.writeTo (out);
    EXPECT_EQ (out.getStringAttribute ("pc"), "25,100,-1") << "hundredths cut toward zero";

    MultiValueList back ("pc", 3, 0.0f, true);
    back.readFrom (out);
    // The cut digits are lost for good: 0.257 returns as 0.25 and -0.019 as -0.01.
    EXPECT_EQ (join (back.getValues()), "0.25,1,-0.01");
}

TEST (ValueGroup, RoundTripAndBoundedSize)
{
    ValueGroup group ("grp", 3);
    // Lists are named after the group and their position, here grp0 and grp1, and those names
    // become the attribute names. The 3 given to the group is the number of values in each list.
    group.addList().setValue (1, 0.5f);
    group.addList().setValue (2, 1.0e-7f);

    const auto xml = group.createXml();
    EXPECT_EQ (xml->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()),
               "<grp size=\"2\" grp0=\"0,0.5,0\" grp1=\"0,0,1e-07\"/>");

    // Three lists are present before a document with two is loaded, so the load must also shrink
    // the group.
    ValueGroup back ("grp", 3);
    back.addList();
    back.addList();
    back.addList();
    back.loadXml (*xml);
    ASSERT_EQ (back.lists.size(), 2);
    EXPECT_EQ (back.lists[1]->name, "grp1");
    EXPECT_EQ (join (back.lists[1]->getValues()), "0,0,1e-07");

    // The size attribute decides how many lists there are; grp0 alone creates none.
    back.loadXml (*parse ("<grp grp0=\"1,1,1\"/>"));
    EXPECT_EQ (back.lists.size(), 0) << "no size, no lists";

    // A shared document may claim any size: it gets at most one list per attribute it carries.
    back.loadXml (*parse ("<grp size=\"2000000000\" grp0=\"1,2,3\"/>"));
    // The element carries two attributes, size and grp0, which makes two the most it can get.
    EXPECT_LE (back.lists.size(), 2);
    EXPECT_EQ (join (back.lists[0]->getValues()), "1,2,3");

    int told = 0;
    back.listeners.push_back ([&] (ValueGroup&) { ++told; });
    // The list is read directly, not through the group, so the call can arrive only if the list
    // passes its change on.
    back.lists[0]->readFrom (*parse ("<grp grp0=\"4\"/>"));
    EXPECT_EQ (told, 1) << "the group hears its lists";
}

TEST (ModulationMatrix, RoundTripAndResetWithoutTheElement)
{
    ModulationMatrix matrix (3, { "---", "LFO 1", "Env" }, { "---", "Input", "Threshold" });
    // The 7 and the last 0 fill the destination copy and the index with values that do not fit
    // this row. After the load these two fields are 2 and 1, so they are derived and not taken
    // from here.
    matrix.rows[1] = { true, "LFO 1", "Threshold", 1, 2, 7, 0.25f, 0 };

    const auto xml = matrix.createXml();
    EXPECT_EQ (xml->getStringAttribute ("Row1source"), "1");
    EXPECT_EQ (xml->getStringAttribute ("Row1destName"), "Threshold");
    EXPECT_EQ (xml->getStringAttribute ("Row1modAmt"), "0.25");
    // Attribute positions count from zero: row 0 takes 0 to 6, so row 1 starts at 7 and its amount
    // is at 12.
    EXPECT_EQ (xml->getAttributeName (7), "Row1source") << "seven attributes per row, in order";
    EXPECT_EQ (xml->getAttributeName (12), "Row1modAmt");

    ModulationMatrix back (3, matrix.sourceNames, matrix.destinationNames);
    int told = 0;
    back.listeners.push_back ([&] (const ModulationRow&) { ++told; });
    back.loadXml (xml.get());
    // Listeners are called once per row, even for rows that hold nothing but defaults.
    EXPECT_EQ (told, 3);
    const auto& row = back.rows[1];
    EXPECT_TRUE (row.enabled);
    EXPECT_EQ (row.source, 1);
    EXPECT_EQ (row.destination, 2);
    EXPECT_EQ (row.destinationCopy, 2);
    EXPECT_EQ (row.index, 1) << "a row's index is its position, whatever is stored";
    EXPECT_FLOAT_EQ (row.amount, 0.25f);

    // Absent attributes keep the field.
    back.loadXml (parse ("<Matrix Row1dest=\"1\"/>").get());
    EXPECT_EQ (back.rows[1].sourceName, "LFO 1");
    EXPECT_EQ (back.rows[1].destination, 1);

    // A null element is a reset here, not a load without effect as it is for SequencerPreset.
    // Destination, enabled switch and amount return to their defaults, while the source stays.
    back.loadXml (nullptr);
    EXPECT_EQ (back.rows[1].source, 1) << "sources are kept";
    EXPECT_EQ (back.rows[1].sourceName, "LFO 1");
    EXPECT_EQ (back.rows[1].destination, 0);
    EXPECT_EQ (back.rows[1].destinationName, "---");
    EXPECT_FALSE (back.rows[1].enabled);
    EXPECT_FLOAT_EQ (back.rows[1].amount, 1.0f);
}

TEST (EnvelopeSection, RoundTripAndModeSwitches)
{
    EnvelopeSection env ("Env1");
    env.loopStart = 1;
    env.loopEnd = 2;
    env.mode = 2;
    env.grid = 4;
    env.trigger = 1;
    env.source = 3;
    env.presetName = "Pluck";
    env.times = { 0.0f, 0.25f, 1.0f };
    env.amps = { 0.0f, 1.0f, 1.0f / 3.0f };
    env.curveTypes = { 0, 2 };
    env.curves = { 0.5f, 0.0f };

    const auto xml = env.createXml();
    // SustainOn is written as 0 although the mode is 2: the mode acts on the switches when a
    // section is loaded, not when it is saved.
    EXPECT_EQ (xml->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()),
               "<Env1 LoopStart=\"1\" LoopEnd=\"2\" SustainOn=\"0\" Polarity=\"0\" Mode=\"2\" Grid=\"4\" "
               "Trigger=\"1\" PresetName=\"Pluck\" times=\"0,0.25,1\" amps=\"0,1,0.333333\" curveTypes=\"0,2\" "
               "curves=\"0.5,0\" Source=\"3\"/>");

    EnvelopeSection back ("Env1");
    // Old contents that the load must replace rather than add to.
    back.presetName = "Old";
    back.times = { 9.0f };
    back.loadXml (*xml);
    EXPECT_EQ (back.createXml()->getStringAttribute ("times"), "0,0.25,1");
    EXPECT_EQ (join (back.curveTypes), "0,2");
    EXPECT_EQ (back.presetName, "Pluck");
    EXPECT_TRUE (back.sustainOn) << "mode 2 switches sustain on";
    EXPECT_TRUE (back.loopOn);

    // Modes 0 to 3 set all three switches themselves. Each document also says SustainOn="1", so
    // modes 0 and 3 must override the stored value to end with sustain off.
    const struct { int mode; bool sustain, loop, both; } modes[] = {
        { 0, false, false, false }, { 1, true, false, false }, { 2, true, true, false }, { 3, false, true, true },
    };
    for (const auto& m : modes)
    {
        EnvelopeSection e ("E");
        e.loadXml (*parse ("<E Mode=\"" + juce::String (m.mode) + "\" SustainOn=\"1\"/>"));
        EXPECT_EQ (e.sustainOn, m.sustain) << m.mode;
        EXPECT_EQ (e.loopOn, m.loop) << m.mode;
        EXPECT_EQ (e.loopBothWays, m.both) << m.mode;
    }

    EnvelopeSection other ("E");
    // Mode 7 is outside that range, so the stored switch counts. The empty preset name is a value
    // of its own and is taken over as such.
    other.loadXml (*parse ("<E Mode=\"7\" SustainOn=\"true\" PresetName=\"\"/>"));
    EXPECT_TRUE (other.sustainOn) << "other modes leave the switches as read";
    EXPECT_EQ (other.presetName, "");
}

TEST (EnvelopeSection, RenderTableFollowsTheSegments)
{
    EnvelopeSection env ("E");
    env.times = { 0.0f, 0.5f, 1.0f };
    env.amps = { 0.0f, 1.0f, 0.0f };
    env.curves = { 0.5f, 0.5f }; // m = 0.5: straight lines

    env.renderTable (8);
    ASSERT_EQ (env.table.size(), 8u);
    // Entry i is the envelope at time i/8: entry 2 is at 0.25, halfway up the first segment, so
    // 0.5. The end point at time 1.0 is not in the table, whose last entry is at 7/8.
    const float straight[] = { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 0.75f, 0.5f, 0.25f };
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR (env.table[(size_t) i], straight[i], 1e-6f) << i;

    // Other shapes bend the segment but keep its ends.
    env.curves = { 0.9f, 0.1f };
    // Entries 0 and 4 fall on the ends of the first segment, so a curve must not move them; entry
    // 2 lies in its middle, where the bend shows.
    env.renderTable (8);
    EXPECT_NEAR (env.table[0], 0.0f, 1e-6f);
    EXPECT_NEAR (env.table[4], 1.0f, 1e-6f);
    EXPECT_LT (env.table[2], 0.5f) << "m = 0.1 rises late";

    // Reading the section rebuilds an enabled table.
    EnvelopeSection live ("E");
    // Both fields must be set before the load, because it is the load that renders the table.
    live.tableEnabled = true;
    live.tableSize = 4;
    live.loadXml (*parse ("<E times=\"0,1\" amps=\"1,1\" curves=\"0.5\"/>"));
    EXPECT_EQ (join (live.table), "1,1,1,1");

    // An envelope without points still gives a table of the size asked for, filled with zeros.
    EnvelopeSection none ("E");
    none.renderTable (3);
    EXPECT_EQ (join (none.table), "0,0,0");
}

TEST (StateSections, EverySectionRoundTripsThroughTheDocument)
{
    // Both processors need the same sections, as the receiver's values are read back from the ones
    // added here.
    auto fill = [] (PluginState& s)
    {
        s.integerLists.add (new IntegerList ("steps", 3));
        s.multiValueLists.add (new MultiValueList ("levels", 2));
        s.valueGroups.add (new ValueGroup ("vg", 2));
        s.envelopeSections.add (new EnvelopeSection ("Env"));
        s.modulationMatrix = std::make_unique<ModulationMatrix> (2, juce::StringArray { "---", "LFO" }, juce::StringArray { "---", "Input" });
    };

    testing_support::Harness a, b;
    auto& sa = a.processor->state;
    fill (sa);
    fill (b.processor->state);
    sa.integerLists[0]->setValues ({ 5, 6, 7 });
    sa.multiValueLists[0]->setValue (1, 0.75f);
    sa.valueGroups[0]->addList().setValue (0, 2.0f);
    sa.envelopeSections[0]->amps = { 0.5f };
    sa.modulationMatrix->rows[1].destination = 1;

    const auto xml = sa.createStateXml();
    juce::StringArray children;
    for (auto* child : xml->getChildIterator())
        children.add (child->getTagName());
    // The integer and float lists are missing here because they are stored as attributes of the
    // root, not as children.
    EXPECT_EQ (children.joinIntoString (","), "Env,Matrix,SeqPreset,vg") << "in document order";

    b.processor->state.loadStateXml (xml.get());
    auto& sb = b.processor->state;
    EXPECT_EQ (join (sb.integerLists[0]->getValues()), "5,6,7");
    EXPECT_EQ (join (sb.multiValueLists[0]->getValues()), "0,0.75");
    ASSERT_EQ (sb.valueGroups[0]->lists.size(), 1);
    EXPECT_EQ (join (sb.valueGroups[0]->lists[0]->getValues()), "2,0");
    EXPECT_EQ (join (sb.envelopeSections[0]->amps), "0.5");
    EXPECT_EQ (sb.modulationMatrix->rows[1].destination, 1);
    // Saving the receiver again must give the same text, which also covers the fields not compared
    // one by one.
    EXPECT_EQ (sb.createStateXml()->toString(), xml->toString());
}

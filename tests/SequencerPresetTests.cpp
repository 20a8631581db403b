/*
 * Loads sequencer patterns from SeqPreset elements and checks the steps and attributes that
 * result, then the XML written back. Most tests parse a literal, pass it to loadXml and compare
 * the steps as one line of text. The last test carries a pattern from one processor to another
 * inside the state document, then loads documents that must leave it in place.
 */
#include "ProcessorHarness.h"

#include "framework/SequencerPreset.h"

#include <gtest/gtest.h>

using quillon::SequencerPreset;

namespace
{
    std::unique_ptr<juce::XmlElement> parse (const char* text)
    {
        return juce::parseXML (juce::String (text));
    }

    // A failed comparison shows the whole pattern at once, such as "1/2/0.5/off 3/4/0.25/off"; no
    // steps give an empty string.
    juce::String stepsText (const SequencerPreset& p)
    {
        juce::StringArray s;
        for (const auto& step : p.steps)
            s.add (juce::String (step.first) + "/" + juce::String (step.second) + "/"
                   + juce::String (step.level) + "/" + (step.flag ? "on" : "off"));
        return s.joinIntoString (" ");
    }
}

TEST (SequencerPreset, VersionOneStepsAreRewrittenAsVersionTwo)
{
    SequencerPreset p;
    p.loadXml (parse ("<SeqPreset Version=\"1\" Seq=\"1,2,0.5\"/>").get());

    EXPECT_EQ (stepsText (p), "1/2/0.5/off");

    const auto xml = p.createXml();
    EXPECT_EQ (xml->getStringAttribute ("Version"), "2");
    // Version 1 has three numbers per step and version 2 adds the flag as a fourth, so an old step
    // gains a 0. The level is written with five decimals.
    EXPECT_EQ (xml->getStringAttribute ("Seq"), "1,2,0.50000,0");
}

TEST (SequencerPreset, StepTextsAreGroupedByVersion)
{
    const struct { const char* xml; const char* steps; } cases[] = {
        { "<SeqPreset Seq=\"1,2,0.5,3,4,0.25\"/>",           "1/2/0.5/off 3/4/0.25/off" }, // no version: 1
        { "<SeqPreset Version=\"2\" Seq=\"1,2,0.5,1\"/>",    "1/2/0.5/on" },
        { "<SeqPreset Version=\"2\" Seq=\"1,2,0.5,1,7\"/>",  "1/2/0.5/on 7/0/0/off" },  // short last group
        { "<SeqPreset Version=\"1\" Seq=\"5\"/>",            "5/0/0/off" },
        { "<SeqPreset Version=\"2\" Seq=\"\"/>",             "" },
        { "<SeqPreset Version=\"2\" Seq=\"x,,y\"/>",         "0/0/0/off" },
    };

    for (const auto& c : cases)
    {
        SequencerPreset p;
        // This leftover step must vanish in the load; otherwise it would show up as an extra group
        // in the comparison.
        p.steps.push_back ({});
        p.loadXml (parse (c.xml).get());
        EXPECT_EQ (stepsText (p), c.steps) << c.xml;
    }
}

TEST (SequencerPreset, AbsentAttributesAndForeignElementsChangeNothing)
{
    SequencerPreset p;
    p.speed = 3.5;
    p.numSteps = 8;
    p.arpMode = 2;
    p.name = "Mine";
    p.human = true;
    p.steps.push_back ({ 1, 2, 0.5f, 1.0f, true });
    int told = 0;
    p.listeners.push_back ([&] { ++told; });

    // These two loads come first, while the step is still there, so a size of 1 shows that neither
    // cleared it.
    p.loadXml (parse ("<Other Seq=\"9,9,9,9\"/>").get());
    p.loadXml (nullptr);
    EXPECT_EQ (p.steps.size(), 1u);
    EXPECT_EQ (told, 0);

    p.loadXml (parse ("<SeqPreset/>").get());
    EXPECT_TRUE (p.steps.empty()) << "the steps are always replaced";
    EXPECT_EQ (p.speed, 3.5);
    EXPECT_EQ (p.numSteps, 8);
    EXPECT_EQ (p.arpMode, 2);
    EXPECT_EQ (p.name, "Mine");
    EXPECT_TRUE (p.human);
    EXPECT_EQ (told, 1);
}

TEST (SequencerPreset, RoundTripsThroughTheStateDocument)
{
    testing_support::Harness a;
    auto& seq = a.processor->state.sequencerPreset;
    seq.steps = { { 60, 3, 0.75f, 1.0f, true }, { -1, 0, 1.0f / 3.0f, 1.0f, false } };
    seq.speed = 0.125;
    seq.numSteps = 7;
    seq.arpMode = 3;
    seq.name = "Up & \"down\"";
    seq.human = true;

    const auto xml = a.processor->state.createStateXml();
    // The fourth number is the flag, 1 then 0, although both steps hold 1.0f before it.
    EXPECT_EQ (xml->getChildByName ("SeqPreset")->getStringAttribute ("Seq"), "60,3,0.75000,1,-1,0,0.33333,0");

    testing_support::Harness b;
    b.processor->state.loadStateXml (xml.get());
    // A reference, so the checks after the later loads see the live pattern.
    const auto& got = b.processor->state.sequencerPreset;
    EXPECT_EQ (stepsText (got), "60/3/0.75/on -1/0/0.33333/off");
    EXPECT_EQ (got.speed, 0.125);
    EXPECT_EQ (got.numSteps, 7);
    EXPECT_EQ (got.arpMode, 3);
    EXPECT_EQ (got.name, "Up & \"down\"");
    EXPECT_TRUE (got.human);

    // Without the child, or with the skip switch on, the pattern stays.
    b.processor->state.loadStateXml (juce::parseXML ("<PluginState/>").get());
    EXPECT_EQ (got.steps.size(), 2u);
    b.processor->state.skipSequencerOnLoad = true;
    b.processor->state.loadStateXml (juce::parseXML ("<PluginState><SeqPreset Seq=\"\"/></PluginState>").get());
    EXPECT_EQ (got.steps.size(), 2u);
}

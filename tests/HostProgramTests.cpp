#include "ProcessorHarness.h"
#include "ScopedUserRoot.h"

#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <vector>

using testing_support::Harness;
using testing_support::ScopedUserRoot;

// The programs a host lists (the VST3's program list, the LV2's Init preset):
// Init, which does what the editor's INIT does, then the factory presets.
namespace
{
    std::vector<float> values (KT40AudioProcessor& p)
    {
        std::vector<float> v;
        for (auto* parameter : p.getParameters())
            v.push_back (parameter->getValue());
        return v;
    }

    /** Everything away from every program: each value and the name. */
    void moveAway (Harness& h)
    {
        h.processor->state.loadStateXml (juce::parseXML ("<PluginState preset=\"Mine\" PresetVersion=\"1\" input=\"0.9\" limit=\"1\""
                                                         " distort=\"0.3\" makeup=\"0.4\" thresh=\"0.7\" bypass=\"1\""
                                                         " spare1=\"0.2\" spare2=\"0.6\" spare3=\"0.1\"/>").get());
    }

    const char* const programNames[] { "Init", "Limiter", "Saturated Compression", "Vocal Compression" };
}

TEST (HostPrograms, InitThenTheFactoryPresetsInMenuOrder)
{
    ScopedUserRoot root;
    Harness h;
    auto& p = *h.processor;

    ASSERT_EQ (p.getNumPrograms(), (int) std::size (programNames));
    for (int i = 0; i < p.getNumPrograms(); ++i)
        EXPECT_EQ (p.getProgramName (i), programNames[i]) << i;

    EXPECT_EQ (p.getProgramName (-1), "");
    EXPECT_EQ (p.getProgramName (4), "");
    EXPECT_EQ (p.getCurrentProgram(), 0) << "a new instance is Init";
}

// From anywhere else, each program sets every value and the name, tells the
// host every value, and is then the current program; choosing it again after a
// change loads it again (the host's menu compares with the current program).
TEST (HostPrograms, EachProgramSetsEveryValueAndItsName)
{
    ScopedUserRoot root;

    for (int program = 0; program < (int) std::size (programNames); ++program)
    {
        Harness expected;
        if (program == 0)
            for (auto* parameter : expected.processor->state.getParameters())
                parameter->setValue (parameter->getDefaultValue());
        else
            ASSERT_TRUE (expected.processor->state.loadFactoryPreset (program - 1));

        Harness h;
        moveAway (h);
        ASSERT_EQ (h.processor->getCurrentProgram(), -1) << program;

        struct Heard : juce::AudioProcessorListener
        {
            void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { indices.insert (index); }
            void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
            std::set<int> indices;
        } heard;
        h.processor->addListener (&heard);

        h.processor->setCurrentProgram (program);
        h.processor->removeListener (&heard);

        EXPECT_EQ (values (*h.processor), values (*expected.processor)) << programNames[program];
        EXPECT_EQ (h.processor->state.getPresetName(), programNames[program]);
        EXPECT_EQ ((int) heard.indices.size(), h.processor->getParameters().size()) << programNames[program] << ": the host hears every value";
        EXPECT_EQ (h.processor->getCurrentProgram(), program);

        h.set (ParameterIds::thresh, 0.123f);
        EXPECT_EQ (h.processor->getCurrentProgram(), -1) << programNames[program] << ": a changed value leaves the program";
        h.processor->setCurrentProgram (program);
        EXPECT_EQ (values (*h.processor), values (*expected.processor)) << programNames[program] << ", chosen again";
    }
}

// The current program is the one the state still is: its values and its name,
// however they came (a saved session too). Anything else is none.
TEST (HostPrograms, CurrentProgramIsTheOneTheStateStillIs)
{
    ScopedUserRoot root;
    Harness h;
    auto& p = *h.processor;

    p.setCurrentProgram (2);
    juce::MemoryBlock saved;
    p.getStateInformation (saved);

    p.setCurrentProgram (1);
    EXPECT_EQ (p.getCurrentProgram(), 1);
    h.set (ParameterIds::makeup, 0.5f);
    EXPECT_EQ (p.getCurrentProgram(), -1);

    p.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (p.getCurrentProgram(), 2) << "a session saved at a program";

    ASSERT_TRUE (p.state.loadFactoryPreset (0));
    const auto limiter = p.state.createStateXml();
    limiter->setAttribute ("preset", "My Limiter");
    p.state.loadStateXml (limiter.get());
    EXPECT_EQ (p.getCurrentProgram(), -1) << "the Limiter's values under another name";
}

TEST (HostPrograms, NumbersBeyondTheListChangeNothing)
{
    ScopedUserRoot root;
    Harness h;
    moveAway (h);
    const auto before = values (*h.processor);

    for (const auto program : { -1, 4, 1000 })
    {
        h.processor->setCurrentProgram (program);
        EXPECT_EQ (values (*h.processor), before) << program;
        EXPECT_EQ (h.processor->state.getPresetName(), "Mine") << program;
    }
}

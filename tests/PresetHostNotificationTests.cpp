/*
 * Checks what a host hears when presets are loaded, saved or fail to load, and when it restores a
 * state itself. A listener on the processor records parameter values and session-change notices
 * while the tests drive the preset calls of the plugin state. A successful load or save must give
 * exactly one notice, whereas restores and failed loads must give none.
 */
#include "ProcessorHarness.h"
#include "ScopedUserRoot.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

using testing_support::Harness;
using testing_support::ScopedUserRoot;

namespace
{
    /** Counts what the processor tells its host wrappers besides parameter values. */
    struct HostSide : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
        {
            // Keyed by index, so repeated notifications for one parameter count once and the last
            // value wins.
            heardValues[index] = value;
        }
        void audioProcessorChanged (juce::AudioProcessor* p, const ChangeDetails& details) override
        {
            if (details.nonParameterStateChanged)
            {
                ++sessionChanges;
                // Read inside the callback: a name set only after the notice would be caught here,
                // though it would look right later.
                nameWhenTold = dynamic_cast<quillon::ZezAudioProcessor&> (*p).state.getPresetName();
            }
        }

        int sessionChanges = 0;
        juce::String nameWhenTold;
        std::map<int, float> heardValues;
    };

    // Member order matters: the user root exists before the processor is built and outlives it.
    // The host is destroyed before the processor, so the destructor unregisters it first.
    struct PresetNotification : testing::Test
    {
        ScopedUserRoot root;
        Harness h;
        HostSide host;

        PresetNotification() { h.processor->addListener (&host); }
        ~PresetNotification() override { h.processor->removeListener (&host); }

        quillon::PluginState& state() { return h.processor->state; }
    };
}

// Each way a preset or its name changes marks the session as changed, with the new name already in place.
TEST_F (PresetNotification, PresetLoadsAndSavesMarkTheSessionChanged)
{
    const auto userPreset = root.presetsFolder().getChildFile ("Mine/Warm.kt40comp");
    userPreset.getParentDirectory().createDirectory();
    userPreset.replaceWithText ("<PluginState PresetVersion=\"1\" input=\"0.25\"/>");
    // The file was written after the processor was built, so the list is read again.
    state().refreshPresetList();

    struct Case { const char* what; std::function<bool()> change; const char* name; bool load; };
    // The rows run in order on one processor, each starting from the preset the row before left,
    // so reordering them can change what next and previous reach.
    const Case cases[] = {
        { "next preset", [&] { return state().nextPreset(); }, "Saturated Compression", true },
        { "previous preset", [&] { return state().previousPreset(); }, "Limiter", true },
        { "factory preset by index", [&] { return state().loadFactoryPreset (2); }, "Vocal Compression", true },
        { "user preset file", [&] { return state().loadPresetFile (userPreset); }, "Warm", true },
        { "saved under a new name", [&] { return state().savePresetToFile (root.presetsFolder().getChildFile ("Mine/Brighter.kt40comp")); }, "Brighter", false },
        { "init", [&] { state().loadDefaults(); return true; }, "Init", true },
        { "the host's program", [&] { h.processor->setCurrentProgram (1); return true; }, "Limiter", true },
    };

    for (const auto& c : cases)
    {
        host.sessionChanges = 0;
        host.heardValues.clear();
        ASSERT_TRUE (c.change()) << c.what;
        EXPECT_EQ (host.sessionChanges, 1) << c.what;
        EXPECT_EQ (host.nameWhenTold, c.name) << c.what;

        // A load tells the host every value it set; a save changes none.
        const auto& params = h.processor->getParameters();
        // The count covers the whole parameter list even for Warm, whose file names only input.
        EXPECT_EQ ((int) host.heardValues.size(), c.load ? params.size() : 0) << c.what;
        for (auto [index, value] : host.heardValues)
            EXPECT_EQ (value, params[index]->getValue()) << c.what << ", parameter " << index;
    }
}

// The host itself restores a state, and a preset that fails to load changes nothing: neither is a change to report.
TEST_F (PresetNotification, HostRestoresAndFailedLoadsDoNotMarkTheSession)
{
    juce::MemoryBlock saved;
    h.processor->getStateInformation (saved);
    // Restores the state just saved; even so, no parameter value may be reported back to the host.
    h.processor->setStateInformation (saved.getData(), (int) saved.getSize());

    // Three ways to fail: a file that is not XML, a file that does not exist, and a factory index
    // that is refused.
    const auto broken = root.presetsFolder().getChildFile ("Broken.kt40comp");
    broken.replaceWithText ("not xml <");
    EXPECT_FALSE (state().loadPresetFile (broken));
    EXPECT_FALSE (state().loadPresetFile (root.presetsFolder().getChildFile ("Missing.kt40comp")));
    EXPECT_FALSE (state().loadFactoryPreset (7));

    EXPECT_EQ (host.sessionChanges, 0);
    EXPECT_TRUE (host.heardValues.empty());
}

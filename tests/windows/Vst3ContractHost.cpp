// The VST3 contract checks (tests/hosts/vst3) in a host cross-built for Windows.
//   kt40-vst3-contract <plug-in DLL inside the bundle> <renderer output.wav>
//   kt40-vst3-contract --installed <renderer output.wav>
// JUCE's VST3 hosting on Windows takes the DLL, not the bundle folder.
// --installed finds it as a host's scan does, in the VST3 folders Windows
// hosts search, and expects it there once.

#include <juce_audio_processors/juce_audio_processors.h>

#include "tests/hosts/vst3/Vst3Contract.h"

#include <cstdio>
#include <cstdlib>

namespace
{
    /** The one DLL a scan of the standard VST3 folders finds for us; empty otherwise. */
    juce::String findInstalledPlugin()
    {
        juce::VST3PluginFormat format;
        const auto folders = format.getDefaultLocationsToSearch();
        juce::StringArray ours;
        for (const auto& found : format.searchPathsForPlugins (folders, true, false))
            if (juce::File (found).getFileNameWithoutExtension() == "QuillonKT40Compressor")
                ours.add (found);

        std::printf ("%s scan of %s: %s\n", ours.size() == 1 ? "PASS" : "FAIL",
                     folders.toString().toRawUTF8(),
                     ours.isEmpty() ? "the plug-in is not found" : ours.joinIntoString (", ").toRawUTF8());
        return ours.size() == 1 ? ours[0] : juce::String();
    }
}

struct ContractHostApplication : juce::JUCEApplication
{
    const juce::String getApplicationName() override { return "kt40-vst3-contract"; }
    const juce::String getApplicationVersion() override { return "1.0"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String&) override
    {
        const auto args = getCommandLineParameterArray();
        if (args.size() != 2)
        {
            std::fprintf (stderr, "usage: kt40-vst3-contract <plug-in DLL>|--installed <renderer output.wav>\n");
            setApplicationReturnValue (2);
            quit();
            return;
        }

        // From inside the message loop, so the checks can pump it.
        juce::MessageManager::callAsync ([this, args]
        {
            const auto plugin = args[0] == "--installed" ? findInstalledPlugin() : args[0];
            const auto failed = plugin.isEmpty() ? 1 : runVst3ContractChecks (plugin, juce::File (args[1]));
            std::printf ("%d failed\n", failed);
            std::fflush (stdout);
            setApplicationReturnValue (failed == 0 ? 0 : 1);
            quit();
        });
    }

    void shutdown() override {}
};

START_JUCE_APPLICATION (ContractHostApplication)

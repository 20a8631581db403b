// The VST3 contract checks (tests/hosts/vst3) in a host cross-built for Windows.
//   kt40-vst3-contract <plug-in DLL inside the bundle> <renderer output.wav>
// JUCE's VST3 hosting on Windows takes the DLL, not the bundle folder.

#include <juce_audio_processors/juce_audio_processors.h>

#include "tests/hosts/vst3/Vst3Contract.h"

#include <cstdio>
#include <cstdlib>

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
            std::fprintf (stderr, "usage: kt40-vst3-contract <plug-in DLL> <renderer output.wav>\n");
            setApplicationReturnValue (2);
            quit();
            return;
        }

        // From inside the message loop, so the checks can pump it.
        juce::MessageManager::callAsync ([this, args]
        {
            const auto failed = runVst3ContractChecks (args[0], juce::File (args[1]));
            std::printf ("%d failed\n", failed);
            std::fflush (stdout);
            setApplicationReturnValue (failed == 0 ? 0 : 1);
            quit();
        });
    }

    void shutdown() override {}
};

START_JUCE_APPLICATION (ContractHostApplication)

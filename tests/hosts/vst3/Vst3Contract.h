#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** What a VST3 host sees of the built bundle without opening its editor:
    identity, parameters, latency, layouts, audio and state. Renders the demo
    signal and compares it with the renderer's output in rendererOutput.
    Returns the number of failed checks. */
int runVst3ContractChecks (const juce::String& bundle, const juce::File& rendererOutput);

/** The name of the plug-in's current program (its preset), read through the
    VST3 unit interface: JUCE's hosting lists no programs for a plug-in with one. */
juce::String getVst3ProgramName (juce::AudioPluginInstance&);

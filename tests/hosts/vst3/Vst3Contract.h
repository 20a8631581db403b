#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** What a VST3 host sees of the built bundle without opening its editor:
    identity, parameters, latency, layouts, audio and state. Renders the demo
    signal and compares it with the renderer's output in rendererOutput.
    Returns the number of failed checks. */
int runVst3ContractChecks (const juce::String& bundle, const juce::File& rendererOutput);

/** The name of the program the host shows as current; empty while the
    plug-in's state is none of its programs. */
juce::String getVst3ProgramName (juce::AudioPluginInstance&);

/** The plug-in's document in the host's saved state (JUCE's VST3 wrapper keeps
    it in the IComponent chunk): what the plug-in itself holds. */
std::unique_ptr<juce::XmlElement> getVst3SavedDocument (juce::AudioPluginInstance&);

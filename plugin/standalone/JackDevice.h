#pragma once

#include <juce_core/juce_core.h>

/** The JACK device the Standalone prefers when a JACK server runs ("system",
    the sound card, when it is there), or an empty string when no server
    answers or JUCE was built without JACK. Starts no server. */
juce::String findRunningJackDevice();

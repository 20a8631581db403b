#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** A headless host: loads the bundle, never opens its editor, and processes a
    tone in real-time-sized blocks on an audio thread until its standard input
    ends, printing "blocks N" about five times a second. Returns 0 when every
    block it processed came out finite and not silent. */
int runVst3Headless (const juce::String& bundle);

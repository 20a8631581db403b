#pragma once

#include <juce_core/juce_core.h>

/** What a full decode of a compressed file found. JUCE's readers pad a
    damaged or missing part with silence, so the tools decode once first. */
struct StreamDamage
{
    /** Empty when the stream decoded cleanly to its announced end. */
    juce::String problem;
    /** The stream is whole up to intactFrames and simply stops there. */
    bool cutOff = false;
    juce::int64 intactFrames = 0;   // what decoded cleanly
};

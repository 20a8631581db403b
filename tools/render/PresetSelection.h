#pragma once

#include <juce_core/juce_core.h>

class KT40AudioProcessor;

/** The preset names --preset accepts, factory presets first, one per entry. */
juce::StringArray availablePresetNames (KT40AudioProcessor&);

/**
    Applies --preset: a factory entry name, a user preset name, or a path to a
    .kt40comp file. Returns false with a one-line error when it names nothing
    that loads; the processor is then unchanged.
*/
bool applyPresetOption (KT40AudioProcessor&, const juce::String& preset, juce::String& error);

#pragma once

#include <juce_core/juce_core.h>

#include <string>

class KT40AudioProcessor;

/**
    A preset's name as --list-presets prints it and --preset takes it, one line
    that reads the same in any terminal: a backslash shows as "\\", a control
    character or a byte that is not UTF-8 as "\xHH", a C1 control, a line or
    paragraph separator or a direction mark as "\uHHHH"; the rest as it is.
*/
juce::String shownPresetName (const std::string& bytes);

/** The preset names --preset accepts, as shown, factory presets first, one per entry. */
juce::StringArray availablePresetNames (KT40AudioProcessor&);

/**
    Applies --preset: a factory entry name, a user preset name, or a path to a
    .kt40comp file. Returns false with a one-line error when it names nothing
    that loads; the processor is then unchanged.
*/
bool applyPresetOption (KT40AudioProcessor&, const juce::String& preset, juce::String& error);

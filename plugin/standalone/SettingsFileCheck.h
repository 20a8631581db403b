#pragma once

#include "framework/RegularFile.h"

#include <juce_core/juce_core.h>

/** The settings file holds the plug-in state in base64 (4/3 of its size,
    which may be as large as a preset) beside the audio setup. */
constexpr size_t maxStandaloneSettingsFileBytes = quillon::maxPresetFileBytes / 3 * 4 + ((size_t) 1 << 20);

/**
    Checks the Standalone's settings file before JUCE's PropertiesFile reads
    it, with the checks presets pass: JUCE's own reader would recurse through
    a deeply nested file until the stack runs out, or loop on an instruction
    followed by text, on every start. A file that fails, or that is not a
    settings document, is renamed aside ("<name>.unreadable", or
    "<name>.unreadable-2" and on when that exists) and the app starts with
    defaults. Returns the file to use: settingsFile, or an empty File when a
    bad one could not be moved, so the app neither reads it nor writes over
    it.
*/
juce::File checkSettingsFile (const juce::File& settingsFile);

#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace quillon
{

/** How LV2 hosts are told to show a parameter's value. Toggles are described
    as atom:Bool but, like every value, reported as atom:Float: Ardour 7 takes
    only float values from a plug-in, and atom:Bool accepts any number in. */
enum class Lv2ValueKind { plain, decibels, percent, toggle };

Lv2ValueKind lv2ValueKind (const juce::AudioProcessorParameter&);

/** Corrects the .ttl files JUCE's client has just written beside the library:
    only urid:map required, each parameter's unit or toggle, a valid editor
    description and a defined program property. False if a file does not read
    as expected. */
bool correctLv2Description (const char* libraryPath);

} // namespace quillon

#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace quillon
{

/** How LV2 hosts are told to show a parameter's port: a unit, or a toggle
    with its two texts. */
enum class Lv2ValueKind { plain, decibels, percent, toggle };

Lv2ValueKind lv2ValueKind (const juce::AudioProcessorParameter&);

/** Corrects the .ttl files JUCE's client has just written beside the library:
    a compressor that requires no feature and whose atom ports are optional,
    the parameters as control ports in place of patch properties (the
    reserved ones hidden from generic views), a valid editor description,
    the factory presets and the properties the presets use. False if a file
    does not read as expected. */
bool correctLv2Description (const char* libraryPath);

} // namespace quillon

#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/** What is wrong with an input file that reader has opened, or an empty string.
    JUCE's compressed-format readers pad damage with silence, so FLAC and Ogg
    Vorbis files are decoded once first; other formats pass. */
juce::String findInputDamage (const juce::AudioFormatReader& reader, const juce::File& file);

#pragma once

#include <juce_core/juce_core.h>

/** Decodes a whole Ogg Vorbis file: no page missing or damaged, as many
    samples as the stream's last page announces. JUCE's reader fills a gap
    with silence instead of failing, so the renderer checks first. Returns
    what is wrong, or an empty string when the file decodes cleanly. */
juce::String findOggVorbisDamage (const juce::File& ogg);

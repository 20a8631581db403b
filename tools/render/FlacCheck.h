#pragma once

#include <juce_core/juce_core.h>

/** Decodes a whole FLAC file and checks it against its own header: no
    undecodable frame, as many samples as announced, a matching MD5 signature.
    JUCE's reader pads a damaged or cut-off stream with silence instead of
    failing, so the renderer checks first. Returns what is wrong, or an empty
    string when the file is intact. */
juce::String findFlacDamage (const juce::File& flac);

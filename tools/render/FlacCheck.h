#pragma once

#include "StreamDamage.h"

/** Decodes a whole FLAC file and checks it against its own header: no
    undecodable frame, as many samples as announced, a matching MD5 signature.
    A stream whose only fault is a missing end counts as cut off. Frames must
    hold the channels, bits and rate that the header announces. */
StreamDamage findFlacDamage (const juce::File& flac);

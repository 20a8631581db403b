#pragma once

#include "StreamDamage.h"

/** Checks every Ogg page's checksum and that each stream reaches its
    end-of-stream page, then decodes it all: no gap, as many samples as the
    last page announces. A file of more than one stream is refused. */
StreamDamage findOggVorbisDamage (const juce::File& ogg);

#pragma once

#include <juce_core/juce_core.h>

namespace quillon
{

/**
    Decodes JUCE's size-prefixed base-64 text ("<bytes>.<data>") into dest.
    Unlike juce::MemoryBlock::fromBase64Encoding, which allocates whatever
    size the prefix declares, this refuses a text whose prefix is not a plain
    byte count or whose data is shorter or longer than that count: a shared
    document cannot make it allocate more than its own text carries.
*/
bool decodeBase64Block (const juce::String& text, juce::MemoryBlock& dest);

/**
    The same from raw bytes as an LV2 host hands back the state text JUCE's
    client stored: the text, maybe followed by zero bytes. Bytes outside
    printable ASCII are refused before they become a juce::String.
*/
bool decodeBase64Block (const void* text, size_t numBytes, juce::MemoryBlock& dest);

} // namespace quillon

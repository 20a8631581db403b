/*
 * Checks the declared size against the text's length before JUCE allocates anything; the raw-byte
 * overload trims and screens its input, then hands it to the string one.
 */
#include "Base64Block.h"

namespace quillon
{

bool decodeBase64Block (const juce::String& text, juce::MemoryBlock& dest)
{
    const auto dot = text.indexOfChar ('.');

    // The largest int has ten digits.
    if (dot <= 0 || dot > 10)
        return false;

    const auto prefix = text.substring (0, dot);

    if (! prefix.containsOnly ("0123456789"))
        return false;

    const auto numBytes = prefix.getLargeIntValue();
    // Three bytes need (24 + 5) / 6 = 4 characters, four need 6.
    const auto numChars = (juce::int64) text.length() - dot - 1;

    // JUCE writes exactly one character per started six bits.
    if (numBytes > std::numeric_limits<int>::max() || numChars != (numBytes * 8 + 5) / 6)
        return false;

    // Decoded separately so that dest stays unchanged on failure.
    juce::MemoryBlock decoded;
    if (! decoded.fromBase64Encoding (text))
        return false;

    dest = std::move (decoded);
    return true;
}

bool decodeBase64Block (const void* text, size_t numBytes, juce::MemoryBlock& dest)
{
    const auto* bytes = static_cast<const char*> (text);

    if (bytes == nullptr)
        return false;

    // Only trailing zeros go; one inside the text is refused below.
    while (numBytes > 0 && bytes[numBytes - 1] == 0)
        --numBytes;

    if (numBytes > (size_t) std::numeric_limits<int>::max())
        return false;

    for (size_t i = 0; i < numBytes; ++i)
        if (bytes[i] <= ' ' || bytes[i] > '~')
            return false;

    return decodeBase64Block (juce::String::fromUTF8 (bytes, (int) numBytes), dest);
}

} // namespace quillon

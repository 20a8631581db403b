/*
 * Unpacks a gzipped font held in memory and makes a typeface from it, choosing the bold or the
 * plain data by the flag.
 */
#include "EmbeddedTypeface.h"

#include <FontData.h>

namespace quillon
{

namespace
{
    // The typeface keeps its own copy of the font file's bytes.
    juce::Typeface::Ptr typefaceFromPacked (const void* packed, int packedSize)
    {
        juce::MemoryInputStream source (packed, (size_t) packedSize, false);
        juce::GZIPDecompressorInputStream unpacker (&source, false, juce::GZIPDecompressorInputStream::gzipFormat);
        juce::MemoryBlock font;

        // The temporary stream trims the block to the bytes written when it is destroyed at the
        // end of this condition, so font has its true size below.
        if (juce::MemoryOutputStream (font, false).writeFromInputStream (unpacker, -1) <= 0 || ! unpacker.isExhausted())
            return nullptr;

        return juce::Typeface::createSystemTypefaceFor (font.getData(), font.getSize());
    }
}

juce::Typeface::Ptr createEmbeddedTypeface (bool bold)
{
    return bold ? typefaceFromPacked (FontData::DejaVuSansBold_ttf_gz, FontData::DejaVuSansBold_ttf_gzSize)
                : typefaceFromPacked (FontData::DejaVuSans_ttf_gz, FontData::DejaVuSans_ttf_gzSize);
}

} // namespace quillon

#include "EmbeddedTypeface.h"

#include <FontData.h>

namespace quillon
{

juce::Typeface::Ptr createEmbeddedTypeface (bool bold)
{
    return bold ? juce::Typeface::createSystemTypefaceFor (FontData::DejaVuSansBold_ttf, (size_t) FontData::DejaVuSansBold_ttfSize)
                : juce::Typeface::createSystemTypefaceFor (FontData::DejaVuSans_ttf, (size_t) FontData::DejaVuSans_ttfSize);
}

} // namespace quillon

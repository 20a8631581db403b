#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quillon
{

/** The UI font (DejaVu Sans) compiled into the plug-in, so text never depends
    on the fonts a system happens to have. Null only if the data is unreadable. */
juce::Typeface::Ptr createEmbeddedTypeface (bool bold);

} // namespace quillon

#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quillon
{

/** The UI font (DejaVu Sans) compiled into the plug-in, so text never depends
    on the fonts a system happens to have. Null only if the data is unreadable. */
juce::Typeface::Ptr createEmbeddedTypeface (bool bold);

/** Its plain and bold typefaces, one of each per process while any holder
    remains: share through juce::SharedResourcePointer. Each typeface keeps a
    copy of its font's data (0.7 MB), and a session may hold dozens of instances. */
struct EmbeddedTypefaces
{
    const juce::Typeface::Ptr regular = createEmbeddedTypeface (false);
    const juce::Typeface::Ptr bold = createEmbeddedTypeface (true);
};

} // namespace quillon

#pragma once

#include <juce_core/juce_core.h>

namespace quillon
{

/** A state document compiled into the product, under the name the user sees. */
struct FactoryPreset
{
    juce::String name;
    /** Zero-terminated UTF-8 text; not owned. */
    const char* text = nullptr;
    /** In bytes; kept for reference, the text ends at its zero. */
    int length = 0;
};

} // namespace quillon

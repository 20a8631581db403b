#pragma once

#include <juce_core/juce_core.h>

namespace quillon
{

/**
    True when JUCE's XmlDocument, reading this text, would nest elements more
    than maxDepth levels deep. It follows the text the way that parser reads
    it (comments, instructions, quoted values, text, CDATA and close tags),
    without building anything and without recursion, so a text the parser
    would read too deep for its stack is found before the parser sees it.

    Expects a text already free of a DTD and of entities other than the
    predefined ones and character references, which the state document
    parser refuses first: those are what could make the parser read text
    that is not in the document.
*/
bool nestsDeeperThan (const juce::String& text, int maxDepth);

} // namespace quillon

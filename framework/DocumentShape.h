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

enum class DocumentShape { fits, tooDeep, tooManyAttributes };

/**
    The same reading, which also counts the attributes the parser would make.
    Every attribute name becomes a juce::Identifier in JUCE's global string
    pool, whose sorted insert makes a document of many distinct names take
    time growing with the square of their count; refused first, such a
    document costs one linear pass.
*/
DocumentShape shapeOf (const juce::String& text, int maxDepth, int maxAttributes);

} // namespace quillon

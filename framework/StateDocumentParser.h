#pragma once

#include <juce_core/juce_core.h>

namespace quillon
{

struct ParsedDocument
{
    std::unique_ptr<juce::XmlElement> xml;
    /** Empty on success; otherwise one of the parser's own fixed messages,
        never text taken from the document. */
    juce::String error;
};

/**
    Parses a state document (or one of the small per-user XML files) from
    text. Host blobs, preset files and shared documents are outside input, so:
    - a document that stops before its root element is closed is refused
      (JUCE's parser would hand back the part it read);
    - nothing is loaded from outside the text (no external entities or DTDs).
*/
ParsedDocument parseStateDocument (const juce::String& text);

} // namespace quillon

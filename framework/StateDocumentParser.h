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
    - nothing is loaded from outside the text (no external entities or DTDs);
    - control characters other than tab, CR and LF, which XML forbids, are
      refused before JUCE's parser sees them;
    - so is "<?" anywhere after the root element's start: a processing
      instruction there, followed by text, keeps JUCE's parser looping.
*/
ParsedDocument parseStateDocument (const juce::String& text);

/** The same from raw bytes. Invalid UTF-8 is refused before it becomes a
    juce::String: JUCE's strings trust their encoding and would read past
    the end of such text. A leading byte-order mark is skipped. */
ParsedDocument parseStateDocument (const void* utf8, size_t numBytes);

/** The same from a file's bytes; a missing or unreadable file gives "not enough input". */
ParsedDocument parseStateDocumentFile (const juce::File&);

} // namespace quillon

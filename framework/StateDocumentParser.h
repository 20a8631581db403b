#pragma once

#include <juce_core/juce_core.h>

namespace quillon
{

/** Ours nest two levels deep; this leaves room for any section to come. */
constexpr int maxDocumentDepth = 32;

/** Ours hold a few dozen; the largest sections an instrument may add, a few
    thousand. Far more would take JUCE's parser minutes (see shapeOf). */
constexpr int maxDocumentAttributes = 10000;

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
      instruction there, followed by text, keeps JUCE's parser looping;
    - so are a DTD and any entity but the five predefined ones and character
      references: JUCE expands the others into elements, or recursively;
    - so is a document nested deeper than maxDocumentDepth, before JUCE's
      parser, which recurses once per level, runs out of stack;
    - so is one with more than maxDocumentAttributes attributes, which JUCE
      would read in time growing with the square of their count.
*/
ParsedDocument parseStateDocument (const juce::String& text);

/** The same from raw bytes. Invalid UTF-8 is refused before it becomes a
    juce::String: JUCE's strings trust their encoding and would read past
    the end of such text. A leading byte-order mark is skipped. */
ParsedDocument parseStateDocument (const void* utf8, size_t numBytes);

/** The same from a regular file of at most maxBytes (see readRegularFile);
    any other file gives that reader's message. */
ParsedDocument parseStateDocumentFile (const juce::File&, size_t maxBytes);

} // namespace quillon

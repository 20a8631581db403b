#include "StateDocumentParser.h"
#include "DocumentShape.h"
#include "RegularFile.h"

namespace quillon
{

namespace
{
    /** The parser's message without the names and characters it quotes from the document. */
    juce::String fixedPartOf (const juce::String& message)
    {
        static const char* const fixedMessages[] = {
            "not enough input", "malformed header", "malformed DTD", "unmatched quotes",
            "tag name missing", "unmatched tags", "unterminated CDATA section", "unterminated comment",
            "illegal escape sequence", "unexpected end of input", "entity without terminating semi-colon",
            "unknown entity", "expected '=' after attribute", "illegal character found",
        };

        for (auto* fixed : fixedMessages)
            if (message.startsWith (fixed))
                return fixed;

        return "not well-formed XML";
    }

    /** True when "<?" follows the root element's start. JUCE's parser loops
        forever on such an instruction when text comes after it, and none of
        our documents has one: the writer escapes every '<' in values. */
    bool hasInstructionPastRootStart (const juce::String& text)
    {
        for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
            if (*p == '<' && p[1] != '?' && p[1] != '!')
                return p.indexOf (juce::CharPointer_ASCII ("<?")) >= 0;

        return false;
    }

    /** Empty when every '&' starts a predefined entity or a character
        reference of the form JUCE reads exactly; else the message. JUCE
        reads an unknown name up to the next ';' anywhere in the text and may
        parse what it returns as elements. */
    juce::String checkReferences (const juce::String& text)
    {
        static const char* const predefined[] = { "amp;", "quot;", "apos;", "lt;", "gt;" };

        for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        {
            if (*p != '&')
                continue;

            auto q = p + 1;
            auto known = false;

            for (auto* name : predefined)
                known = known || q.compareIgnoreCaseUpTo (juce::CharPointer_ASCII (name), (int) std::strlen (name)) == 0;

            if (known)
                continue;

            if (*q != '#')
                return "unknown entity";

            ++q;
            const auto hex = *q == 'x' || *q == 'X';
            if (hex)
                ++q;

            int digits = 0;
            for (; hex ? juce::CharacterFunctions::getHexDigitValue (*q) >= 0 : q.isDigit(); ++q)
                ++digits;

            if (digits == 0 || digits > (hex ? 8 : 12) || *q != ';')
                return "illegal escape sequence";
        }

        return {};
    }
}

ParsedDocument parseStateDocument (const juce::String& text)
{
    ParsedDocument result;

    // XML forbids control characters other than tab and line ends, and JUCE's
    // parser can loop forever on one standing in for a quote.
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
        {
            result.error = "illegal character found";
            return result;
        }
    }

    if (hasInstructionPastRootStart (text))
    {
        result.error = "not well-formed XML";
        return result;
    }

    // No document of ours has a DTD; JUCE's expands its entities recursively.
    if (text.containsIgnoreCase ("<!DOCTYPE"))
    {
        result.error = "DTD not supported";
        return result;
    }

    if (result.error = checkReferences (text); result.error.isNotEmpty())
        return result;

    switch (shapeOf (text, maxDocumentDepth, maxDocumentAttributes))
    {
        case DocumentShape::tooDeep:
            result.error = "nested too deeply";
            return result;
        case DocumentShape::tooManyAttributes:
            result.error = "too many attributes";
            return result;
        case DocumentShape::fits:
            break;
    }

    // Parsing from text gives the parser no input source, so an external entity reads as nothing.
    juce::XmlDocument document (text);
    auto xml = document.getDocumentElement();

    if (xml == nullptr || document.getLastParseError().isNotEmpty())
    {
        result.error = fixedPartOf (document.getLastParseError());
        return result;
    }

    const auto tail = text.trimEnd();
    const auto closed = tail.endsWith ("</" + xml->getTagName() + ">")
                        || (xml->getNumChildElements() == 0 && tail.endsWith ("/>"));

    if (! closed)
    {
        result.error = "unexpected end of input";
        return result;
    }

    result.xml = std::move (xml);
    return result;
}

ParsedDocument parseStateDocument (const void* utf8, size_t numBytes)
{
    auto* text = static_cast<const char*> (utf8);

    if (numBytes >= 3 && juce::CharPointer_UTF8::isByteOrderMark (text))
    {
        text += 3;
        numBytes -= 3;
    }

    if (numBytes > (size_t) std::numeric_limits<int>::max() || ! juce::CharPointer_UTF8::isValidString (text, (int) numBytes))
        return { nullptr, "invalid UTF-8" };

    return parseStateDocument (juce::String::fromUTF8 (text, (int) numBytes));
}

ParsedDocument parseStateDocumentFile (const juce::File& file, size_t maxBytes)
{
    juce::MemoryBlock bytes;

    if (auto error = readRegularFile (file, maxBytes, bytes); error.isNotEmpty())
        return { nullptr, error };

    return parseStateDocument (bytes.getData(), bytes.getSize());
}

} // namespace quillon

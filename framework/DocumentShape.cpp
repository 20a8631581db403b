/*
 * Measures how deep a parser would nest a text's elements and how many attributes it would make,
 * using one forward-moving cursor instead of recursion. shapeOf builds a Reader on the string's
 * own characters; its loop keeps the depth as a plain counter and asks readChildStep for one step
 * at a time, which in turn uses readElementStart for tags. The steps share the cursor, the
 * out-of-data flag and the remaining attribute budget, so each step must leave the cursor exactly
 * where the next one is to begin.
 */
#include "DocumentShape.h"

#include <cstring>
#include <iterator>
#include <limits>

namespace quillon
{

namespace
{
    using Pointer = juce::String::CharPointerType;

    /** Names as JUCE's XmlDocument reads them. */
    bool isIdentifierChar (juce::juce_wchar c) noexcept
    {
        // One bit per code point: c >> 5 picks the word and c & 31 the bit in it, so 'A' (65) is
        // looked up as bit 1 of word 2. Five words cover the code points below 160.
        static const juce::uint32 legalChars[] = { 0, 0x7ff6000, 0x87fffffe, 0x7fffffe, 0 };

        // As unsigned, a negative code point (where juce_wchar is signed) is out of the table too.
        if ((juce::uint32) c < (juce::uint32) std::size (legalChars) * 32)
            return (legalChars[c >> 5] & (juce::uint32) (1 << (c & 31))) != 0;

        return juce::CharacterFunctions::isLetterOrDigit (c) || c == '_' || c == '-' || c == ':' || c == '.';
    }

    // Returns p itself when no name starts there, which is how callers detect a missing name.
    Pointer endOfToken (Pointer p) noexcept
    {
        while (isIdentifierChar (*p))
            ++p;
        return p;
    }

    /** The parser's steps, each moving through the text as the parser's own
        function of that name does (juce_XmlDocument.cpp, JUCE 7.0.5). */
    class Reader
    {
    public:
        explicit Reader (Pointer text) : input (text) {}

        // "closed" means that no children are to be read, which covers a malformed or over-budget
        // tag as well as a self-closing one.
        enum class Element { none, closed, opened };
        // Relative to the current level: stay on it, go one deeper, or leave it.
        enum class Child { next, opened, end };

        DocumentShape shape (int maxDepth, int maxAttributes)
        {
            if (input.isEmpty())
                return DocumentShape::fits;

            // The budget goes negative only on the attribute after the last allowed one: with a
            // maximum of 2, the third takes it to -1.
            attributesLeft = maxAttributes;

            // The header is an instruction, which skipping white space passes.
            skipNextWhiteSpace();

            const auto root = readElementStart();

            // Tested before the element's result, because a tag abandoned over budget also reports
            // "closed" and would otherwise pass as fitting.
            if (attributesLeft < 0)
                return DocumentShape::tooManyAttributes;

            if (root != Element::opened)
                return DocumentShape::fits;

            // Depth 1 is the root. With maxDepth 1, <a><b/></a> fits because b never opens, while
            // <a><b></b></a> reaches 2 and is too deep. When data runs out, each further step
            // returns "end", so the counter unwinds to 0 and the loop finishes.
            for (int depth = 1; depth > 0;)
            {
                const auto stepStart = input;
                const auto step = readChildStep();

                if (attributesLeft < 0)
                    return DocumentShape::tooManyAttributes;

                switch (step)
                {
                    case Child::opened:
                        if (++depth > maxDepth)
                            return DocumentShape::tooDeep;
                        break;
                    case Child::end:
                        --depth;
                        break;
                    case Child::next:
                        // An instruction after text: the parser would loop
                        // here forever, no deeper (the caller refuses those).
                        if (input == stepStart)
                            return DocumentShape::fits;
                        break;
                }
            }

            return DocumentShape::fits;
        }

    private:
        juce::juce_wchar readNextChar() noexcept
        {
            const auto c = input.getAndAdvance();

            // Stepping back keeps the cursor on the terminator, so later reads see the end again
            // instead of passing it.
            if (c == 0)
            {
                outOfData = true;
                --input;
            }

            return c;
        }

        void skipNextWhiteSpace()
        {
            for (;;)
            {
                input.incrementToEndOfWhitespace();

                if (input.isEmpty())
                {
                    outOfData = true;
                    return;
                }

                // The tests run left to right and stop at the first mismatch, so a text ending in
                // "<" or "<!" is not read beyond its terminator.
                if (*input == '<' && input[1] == '!' && input[2] == '-' && input[3] == '-')
                {
                    // Going past all four characters first keeps the opening hyphens from serving
                    // as part of the closing marker, as they otherwise would in "<!-->".
                    input += 4;
                    if (! skipPast ("-->"))
                        return;
                    continue;
                }

                if (*input == '<' && input[1] == '?')
                {
                    input += 2;
                    if (! skipPast ("?>"))
                        return;
                    continue;
                }

                return;
            }
        }

        /** Moves past the next occurrence of the marker, or runs out of data. */
        bool skipPast (const char* marker)
        {
            // The index counts characters from the cursor, and the cursor also advances by
            // characters. The marker must be ASCII so that its strlen is a character count too.
            const auto at = input.indexOf (juce::CharPointer_ASCII (marker));

            if (at < 0)
            {
                outOfData = true;
                return false;
            }

            input += at + (int) std::strlen (marker);
            return true;
        }

        /** readNextElement up to its children: "opened" where it would read them. */
        Element readElementStart()
        {
            skipNextWhiteSpace();

            if (outOfData || *input != '<')
                return Element::none;

            ++input;
            auto end = endOfToken (input);

            // White space and comments are allowed between '<' and the name; only a second failure
            // means there is no element.
            if (end == input)
            {
                skipNextWhiteSpace();
                end = endOfToken (input);

                if (end == input)
                    return Element::none;
            }

            input = end;

            for (;;)
            {
                skipNextWhiteSpace();
                const auto c = *input;

                if (c == '/' && input[1] == '>')
                {
                    input += 2;
                    return Element::closed;
                }

                if (c == '>')
                {
                    ++input;
                    return Element::opened;
                }

                // On a malformed tag the cursor stays near the offending character, and what
                // follows is read as further content of the parent.
                if (! isIdentifierChar (c))
                    return Element::closed;

                input = endOfToken (input);
                skipNextWhiteSpace();

                if (readNextChar() != '=')
                    return Element::closed;

                skipNextWhiteSpace();

                if (*input != '"' && *input != '\'')
                    return Element::closed;

                readQuotedString();

                // Counted once the quoted value has been read, so a name without a quoted value
                // costs nothing. The early return stops a huge tag from being read to its end.
                if (--attributesLeft < 0)
                    return Element::closed;
            }
        }

        /** Entities are single references by now, none holding a quote. */
        void readQuotedString()
        {
            // Only the same kind of quote ends the value, so the other kind, '>' and '/>' may all
            // stand inside it without ending the tag.
            const auto quote = readNextChar();
            const auto at = input.indexOf (quote);

            if (at < 0)
            {
                outOfData = true;
                // At the terminator the attribute loop finds neither a name nor a tag end, and so
                // it stops.
                input = input.findTerminatingNull();
                return;
            }

            input += at + 1;
        }

        /** One pass of readChildElements' loop. */
        Child readChildStep()
        {
            // Kept so that text is read from its leading white space onwards, once the look ahead
            // has shown that no tag follows.
            const auto preWhiteSpace = input;
            skipNextWhiteSpace();

            if (outOfData)
                return Child::end;

            if (*input == '<')
            {
                if (input[1] == '/')
                {
                    // The tag's name is not compared: any close tag ends the innermost open level.
                    // Without a '>' the cursor stays put, and the enclosing levels meet the same
                    // "</" and end too.
                    const auto closeTag = input.indexOf ((juce::juce_wchar) '>');
                    if (closeTag >= 0)
                        input += closeTag + 1;
                    return Child::end;
                }

                if (input[1] == '!' && juce::CharacterFunctions::compareUpTo (input + 2, juce::CharPointer_ASCII ("[CDATA["), 7) == 0)
                {
                    // Nine characters make up "<![CDATA["; tags inside the section are skipped
                    // unread and add no depth.
                    input += 9;
                    if (! skipPast ("]]>"))
                        input = input.findTerminatingNull();
                    return Child::next;
                }

                switch (readElementStart())
                {
                    case Element::opened: return Child::opened;
                    case Element::closed: return Child::next;
                    case Element::none:   return Child::end;
                }
            }

            // Text, with comments and references, up to the next tag.
            input = preWhiteSpace;

            for (;;)
            {
                const auto c = *input;

                if (c == '<')
                {
                    if (input[1] == '!' && input[2] == '-' && input[3] == '-')
                    {
                        input += 4;
                        if (! skipPast ("-->"))
                            return Child::end;
                        continue;
                    }

                    // The tag is left unread for the next step, which decides whether it opens,
                    // closes or ends a level.
                    return Child::next;
                }

                if (c == 0)
                {
                    outOfData = true;
                    return Child::end;
                }

                if (c == '&')
                {
                    // Jumps over the whole reference, so "&lt;" is not taken for the start of a
                    // tag.
                    if (! skipPast (";"))
                        return Child::end;
                    continue;
                }

                while (*input != '<' && *input != '&' && *input != 0)
                    ++input;
            }
        }

        Pointer input;
        // Once set it is never cleared; readChildStep then answers "end" at every level.
        bool outOfData = false;
        int attributesLeft = 0;
    };
}

// The largest int as the attribute budget leaves depth as the limit that decides.
bool nestsDeeperThan (const juce::String& text, int maxDepth)
{
    return shapeOf (text, maxDepth, std::numeric_limits<int>::max()) == DocumentShape::tooDeep;
}

DocumentShape shapeOf (const juce::String& text, int maxDepth, int maxAttributes)
{
    // The Reader holds a bare pointer into the text, so it must not outlive this call.
    return Reader (text.getCharPointer()).shape (maxDepth, maxAttributes);
}

} // namespace quillon

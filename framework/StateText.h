#pragma once

#include <juce_core/juce_core.h>

#include <limits>

/** Number and list texts of the state document's sections, and numbers typed for parameters. */
namespace quillon::StateText
{

/** Six significant digits, general notation: 0.5, 1e-07, 0.333333. */
inline juce::String shortNumber (float x)
{
    return juce::String (x);
}

/** Items joined by "," with no spaces. */
template <typename Container, typename Format>
juce::String joinList (const Container& items, Format&& format)
{
    juce::StringArray texts;
    for (const auto& item : items)
        texts.add (format (item));
    return texts.joinIntoString (",");
}

/** The number juce::String::getDoubleValue reads, except that an exponent of
    ten or more digits, which overflows an int inside JUCE, reads as what it
    means: infinity, or zero when the exponent is negative. */
inline double toDouble (const juce::String& text)
{
    auto p = text.getCharPointer().findEndOfWhitespace();
    const auto negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;

    auto anyDigit = false, point = false;
    for (;; ++p)
    {
        if (p.isDigit())
            anyDigit = true;
        else if (*p == '.' && ! point)
            point = true;
        else
            break;
    }

    if (anyDigit && (*p == 'e' || *p == 'E'))
    {
        ++p;
        const auto negativeExponent = *p == '-';
        if (*p == '-' || *p == '+')
            ++p;
        while (*p == '0')
            ++p;

        int digits = 0;
        for (; p.isDigit(); ++p)
            ++digits;

        // Nine digits stay clear of the overflow, and no text is long enough
        // for its extra mantissa digits to bring such an exponent back.
        if (digits > 9)
        {
            if (negativeExponent)
                return negative ? -0.0 : 0.0;
            return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
        }
    }

    return text.getDoubleValue();
}

/** The same, as a float. */
inline float toFloat (const juce::String& text)
{
    return (float) toDouble (text);
}

/** The attribute read with toDouble, or the fallback when it is absent. */
inline double doubleAttribute (const juce::XmlElement& xml, juce::StringRef name, double fallback)
{
    return xml.hasAttribute (name) ? toDouble (xml.getStringAttribute (name)) : fallback;
}

/** The items of a "," list; an empty text has none. */
inline juce::StringArray splitList (const juce::String& text)
{
    if (text.isEmpty())
        return {};
    return juce::StringArray::fromTokens (text, ",", {});
}

} // namespace quillon::StateText

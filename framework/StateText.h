#pragma once

#include <juce_core/juce_core.h>

/** Number and list texts shared by the state document's sections. */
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

/** The items of a "," list; an empty text has none. */
inline juce::StringArray splitList (const juce::String& text)
{
    if (text.isEmpty())
        return {};
    return juce::StringArray::fromTokens (text, ",", {});
}

} // namespace quillon::StateText

/*
 * Converts parameter values to display text and typed text back to normalised values. The decibel
 * kind goes through the real value, the percent kind shows the normalised value itself, and the
 * switch maps to two labels. Text that cannot be understood returns the current value, so a
 * mistyped entry leaves the parameter where it is.
 */
#include "ParameterKinds.h"
#include "StateText.h"

namespace quillon
{

// A range starting below -45 shows its own start as minus infinity, others use -95. The inverted
// range runs from start minus end up to 0: for -40..0, normalised 0 shows 0 and normalised 1 shows
// -40. The lambdas capture a copy of the range, so they don't depend on this object.
DecibelsParameter::DecibelsParameter (const juce::String& parameterID, const juce::String& parameterName,
                                      float defaultReal, float rangeStart, float rangeEnd,
                                      float interval, float skew)
    : ZezAudioParameter (parameterID, parameterName, defaultReal, rangeStart, rangeEnd, interval, skew),
      minusInfinityDb (rangeStart < -45.0f ? rangeStart : -95.0f),
      invertedRange (rangeStart - rangeEnd, 0.0f,
                     [real = range] (float, float, float v) { return real.start - real.convertFrom0to1 (v); },
                     [real = range] (float, float, float shown) { return real.convertTo0to1 (real.start - shown); })
{
}

const juce::NormalisableRange<float>& DecibelsParameter::getNormalisableRange() const
{
    return displayInverted ? invertedRange : range;
}

juce::String DecibelsParameter::getText (float normalised, int) const
{
    auto db = realValueFor (normalised);

    // This subtraction is its own inverse, so getValueForText repeats it: with a start of -40,
    // real -10 shows as -30, and typing -30 gives -10.
    if (displayInverted)
        db = range.start - db;

    return juce::Decibels::toString (db, 2, minusInfinityDb, true, {});
}

float DecibelsParameter::getValueForText (const juce::String& text) const
{
    // "-inf" needs its own test because it does not begin with a number.
    const auto trimmed = text.trim();
    const auto minusInfinity = trimmed.startsWithIgnoreCase ("-inf");

    if (! minusInfinity && ! startsWithNumber (trimmed))
        return getValue();

    auto db = minusInfinity ? minusInfinityDb : StateText::toFloat (trimmed);

    if (displayInverted)
        db = range.start - db;

    return normalisedFromReal (db);
}

PercentParameter::PercentParameter (const juce::String& parameterID, const juce::String& parameterName,
                                    float defaultReal, float rangeStart, float rangeEnd,
                                    float interval, float skew)
    : ZezAudioParameter (parameterID, parameterName, defaultReal, rangeStart, rangeEnd, interval, skew)
{
}

juce::String PercentParameter::getText (float normalised, int) const
{
    // Out-of-range values a host stored show as they are; only NaN and infinity are pinned.
    const auto shown = std::isfinite (normalised) ? normalised : clampNormalised (normalised);
    return juce::String (shown * 100.0f, 1) + "%";
}

float PercentParameter::getValueForText (const juce::String& text) const
{
    const auto trimmed = text.trim();

    if (! startsWithNumber (trimmed))
        return getValue();

    // Typed percentages are clamped, unlike the out-of-range values that getText shows.
    return clampNormalised (StateText::toFloat (trimmed) / 100.0f);
}

OnOffParameter::OnOffParameter (const juce::String& parameterID, const juce::String& parameterName,
                                const juce::String& off, const juce::String& on)
    : ZezAudioParameter (parameterID, parameterName, 0.0f, 0.0f, 1.0f),
      offText (off),
      onText (on)
{
}

juce::String OnOffParameter::getText (float normalised, int) const
{
    // NaN compares unequal to 0, so without the second test it would show as on.
    return normalised != 0.0f && ! std::isnan (normalised) ? onText : offText;
}

float OnOffParameter::getValueForText (const juce::String& text) const
{
    const auto trimmed = text.trim();

    // Labels are compared before numbers, so an on label of "0 dB" still switches on when typed,
    // although its number is zero.
    if (trimmed.equalsIgnoreCase (onText) || trimmed.equalsIgnoreCase ("on"))
        return 1.0f;

    if (trimmed.equalsIgnoreCase (offText) || trimmed.equalsIgnoreCase ("off"))
        return 0.0f;

    if (! startsWithNumber (trimmed))
        return getValue();

    return StateText::toFloat (trimmed) != 0.0f ? 1.0f : 0.0f;
}

} // namespace quillon

#pragma once

#include "ZezAudioParameter.h"

namespace quillon
{

/** Shows its value in decibels: "+0.00 dB", "-12.10 dB", "-INF dB". */
class DecibelsParameter : public ZezAudioParameter
{
public:
    DecibelsParameter (const juce::String& parameterID, const juce::String& name,
                       float defaultValue, float rangeStart, float rangeEnd,
                       float interval = 0.0f, float skew = 1.0f);

    juce::String getText (float, int) const override;
    float getValueForText (const juce::String&) const override;

    /** Shows range start minus the real value (a threshold knob turned the other way). */
    bool displayInverted = false;
    const float minusInfinityDb;
};

/** Shows the normalised value as a percentage: "25.0%". */
class PercentParameter : public ZezAudioParameter
{
public:
    PercentParameter (const juce::String& parameterID, const juce::String& name,
                      float defaultValue, float rangeStart, float rangeEnd,
                      float interval = 0.0f, float skew = 1.0f);

    juce::String getText (float, int) const override;
    float getValueForText (const juce::String&) const override;
};

/** A 0..1 switch shown as "On" for any non-zero value. */
class OnOffParameter : public ZezAudioParameter
{
public:
    OnOffParameter (const juce::String& parameterID, const juce::String& name);

    juce::String getText (float, int) const override;
    float getValueForText (const juce::String&) const override;
};

} // namespace quillon

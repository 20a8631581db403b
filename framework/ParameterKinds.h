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
    /** The decibels the text shows: inverted too while displayInverted is set. */
    const juce::NormalisableRange<float>& getNormalisableRange() const override;

    /** Shows range start minus the real value (a threshold knob turned the other way). */
    bool displayInverted = false;
    const float minusInfinityDb;

private:
    const juce::NormalisableRange<float> invertedRange;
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
    /** 0 to 100, the percentage the text shows. */
    const juce::NormalisableRange<float>& getNormalisableRange() const override { return percentRange; }

private:
    const juce::NormalisableRange<float> percentRange { 0.0f, 100.0f };
};

/** A 0..1 switch shown as its "on" text for any non-zero value, its "off"
    text for 0. Hosts see two steps, so they draw it as a switch. */
class OnOffParameter : public ZezAudioParameter
{
public:
    OnOffParameter (const juce::String& parameterID, const juce::String& name,
                    const juce::String& offText = "Off", const juce::String& onText = "On");

    juce::String getText (float, int) const override;
    /** Either text (any case), "on" and "off", or a number: non-zero is on. */
    float getValueForText (const juce::String&) const override;

    int getNumSteps() const override { return 2; }
    bool isDiscrete() const override { return true; }
    bool isBoolean() const override { return true; }

    const juce::String offText, onText;
};

} // namespace quillon

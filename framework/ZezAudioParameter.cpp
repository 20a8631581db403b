/*
 * Holds one parameter as a normalised value and converts it to real units and text. A host change
 * enters through setValue, which stores it, runs the value callbacks at once and leaves later work
 * to an async update. Real values come from the text converter if one is set, otherwise from the
 * range.
 */
#include "ZezAudioParameter.h"
#include "StateText.h"

namespace quillon
{

ZezAudioParameter::ZezAudioParameter (const juce::String& parameterID, const juce::String& parameterName,
                                      float defaultRealValue, float rangeStart, float rangeEnd,
                                      float interval, float skew)
    : juce::RangedAudioParameter (juce::ParameterID { parameterID, 1 }, parameterName),
      range (rangeStart, rangeEnd, interval, skew, false),
      defaultValue (clampNormalised (range.convertTo0to1 (defaultRealValue))),
      value (defaultValue)
{
    // Room up front, so the first 32 callbacks are added without reallocating.
    valueCallbacks.ensureStorageAllocated (32);
}

ZezAudioParameter::~ZezAudioParameter()
{
    // A pending update must not run on a parameter that is being destroyed.
    cancelPendingUpdate();
    detachControls();
}

float ZezAudioParameter::getValue() const
{
    return (float) value.load();
}

void ZezAudioParameter::setValue (float newValue)
{
    if (ignoreSetValue)
        return;

    // A host may send NaN or infinity: the value in force stays, and the host
    // is told it from the message thread, since its wrapper has shown the bad
    // one. Finite values out of range are kept as they are.
    if (! std::isfinite (newValue))
    {
        valueRefused = true;
        triggerAsyncUpdate();
        return;
    }

    // Repeating the value in force triggers neither callbacks nor an update.
    if (newValue == getValue())
        return;

    suppressControlCallbacks = true;
    // Stored before the callbacks run, because getRealValue reads it back.
    value.store ((double) newValue);

    const auto realValue = getRealValue();
    for (auto& callback : valueCallbacks)
        callback (realValue);

    if (refreshControlsOnChange)
        triggerAsyncUpdate();
}

float ZezAudioParameter::getDefaultValue() const { return defaultValue; }

juce::String ZezAudioParameter::getName (int) const { return name; }

juce::String ZezAudioParameter::getLabel() const { return {}; }

float ZezAudioParameter::getRealValue() const
{
    return realValueFor (getValue());
}

float ZezAudioParameter::realValueFor (float normalised) const
{
    if (textConverter != nullptr)
        return textConverter->getRealValue (normalised);

    // setValue keeps finite values out of range, so the clamp makes a stored 1.2 read as the
    // range's end.
    return range.convertFrom0to1 (clampNormalised (normalised));
}

bool ZezAudioParameter::startsWithNumber (const juce::String& text)
{
    auto p = text.getCharPointer().findEndOfWhitespace();

    if (*p == '-' || *p == '+')
        ++p;

    if (*p == '.')
        ++p;

    // Accepts "-.5" and "3 dB"; rejects "-inf" and a lone ".".
    return p.isDigit();
}

float ZezAudioParameter::normalisedFromReal (float realValue) const
{
    // Tested first because NaN would slip through the limit below, while infinity is simply
    // limited to an end of the range.
    if (std::isnan (realValue))
        return 0.0f;

    return clampNormalised (range.convertTo0to1 (juce::jlimit (range.start, range.end, realValue)));
}

juce::String ZezAudioParameter::getText (float normalised, int) const
{
    if (firstSlider != nullptr && ! firstSlider->isEnabled())
        return "Disabled";

    if (textConverter != nullptr)
        return textConverter->getText (normalised);

    const auto realValue = realValueFor (normalised);

    // With comboIdsFromOne set, a real value of 2 looks up item id 3. An id the box lacks falls
    // through to the choice texts or the plain number.
    if (firstComboBox != nullptr)
    {
        // The item the box would select for that value, not the one it shows now.
        const auto index = firstComboBox->indexOfItemId (juce::roundToInt (realValue) + (comboIdsFromOne ? 1 : 0));
        if (index >= 0)
            return firstComboBox->getItemText (index);
    }

    if (useChoiceTexts)
        return choiceTexts[juce::roundToInt (realValue)];

    return juce::String (realValue, 2);
}

float ZezAudioParameter::getValueForText (const juce::String& text) const
{
    const auto trimmed = text.trim();

    // Choices are matched before numbers, so a choice named "2x" yields its index and not the
    // value 2.
    if (useChoiceTexts && choiceTexts.contains (trimmed))
        return normalisedFromReal ((float) choiceTexts.indexOf (trimmed));

    // Text that is no number gives back the current value, leaving the parameter as it is.
    if (! startsWithNumber (trimmed))
        return getValue();

    return normalisedFromReal (StateText::toFloat (trimmed));
}

void ZezAudioParameter::addListener (Listener* listener)
{
    if (listener == nullptr)
        return;

    listeners.addIfNotAlreadyThere (listener);
    // Called even for a listener already registered, so it learns the present state straight away.
    listener->parameterUpdated (this);
}

void ZezAudioParameter::removeListener (Listener* listener)
{
    listeners.removeAllInstancesOf (listener);
}

void ZezAudioParameter::addValueCallback (std::function<void (float)> callback)
{
    valueCallbacks.add (callback);
    // Called once immediately, so the receiver starts from the current real value without waiting
    // for a change.
    callback (getRealValue());
}

void ZezAudioParameter::setTextConverter (std::unique_ptr<ParameterTextConverter> converter)
{
    // Takes ownership; passing null returns conversions to the range.
    textConverter = std::move (converter);
}

} // namespace quillon

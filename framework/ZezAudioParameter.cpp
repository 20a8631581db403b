#include "ZezAudioParameter.h"

namespace quillon
{

ZezAudioParameter::ZezAudioParameter (const juce::String& parameterID, const juce::String& parameterName,
                                      float defaultRealValue, float rangeStart, float rangeEnd,
                                      float interval, float skew)
    : juce::AudioProcessorParameterWithID (juce::ParameterID { parameterID, 1 }, parameterName),
      range (rangeStart, rangeEnd, interval, skew, false),
      defaultValue (clampNormalised (range.convertTo0to1 (defaultRealValue))),
      value (defaultValue)
{
    valueCallbacks.ensureStorageAllocated (32);
}

std::function<int (juce::PopupMenu&, juce::Component*)> ZezAudioParameter::menuPresenter =
    [] (juce::PopupMenu& menu, juce::Component* target)
    {
        auto options = juce::PopupMenu::Options();
        if (target != nullptr)
            options = options.withTargetComponent (target);
       #if JUCE_MODAL_LOOPS_PERMITTED
        return menu.showMenu (options);
       #else
        juce::ignoreUnused (menu, options);
        return 0;
       #endif
    };

ZezAudioParameter::~ZezAudioParameter()
{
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

    if (newValue == getValue())
        return;

    suppressControlCallbacks = true;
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
    const auto normalised = getValue();

    if (textConverter != nullptr)
        return textConverter->getRealValue (normalised);

    return range.convertFrom0to1 (clampNormalised (normalised));
}

float ZezAudioParameter::normalisedFromReal (float realValue) const
{
    if (std::isnan (realValue))
        return 0.0f;

    return clampNormalised (range.convertTo0to1 (juce::jlimit (range.start, range.end, realValue)));
}

juce::String ZezAudioParameter::getText (float, int) const
{
    if (firstSlider != nullptr && ! firstSlider->isEnabled())
        return "Disabled";

    if (textConverter != nullptr)
        return textConverter->getText (getValue());

    if (firstComboBox != nullptr)
        return firstComboBox->getText();

    const auto realValue = getRealValue();

    if (useChoiceTexts)
        return choiceTexts[juce::roundToInt (realValue)];

    return juce::String (realValue, 2);
}

float ZezAudioParameter::getValueForText (const juce::String& text) const
{
    const auto trimmed = text.trim();

    if (useChoiceTexts && choiceTexts.contains (trimmed))
        return normalisedFromReal ((float) choiceTexts.indexOf (trimmed));

    return normalisedFromReal (trimmed.getFloatValue());
}

void ZezAudioParameter::addListener (Listener* listener)
{
    if (listener == nullptr)
        return;

    listeners.addIfNotAlreadyThere (listener);
    listener->parameterUpdated (this);
}

void ZezAudioParameter::removeListener (Listener* listener)
{
    listeners.removeAllInstancesOf (listener);
}

void ZezAudioParameter::addValueCallback (std::function<void (float)> callback)
{
    valueCallbacks.add (callback);
    callback (getRealValue());
}

void ZezAudioParameter::setTextConverter (std::unique_ptr<ParameterTextConverter> converter)
{
    textConverter = std::move (converter);
}

int ZezAudioParameter::comboIdForRealValue() const
{
    return juce::roundToInt (getRealValue()) + (comboIdsFromOne ? 1 : 0);
}

void ZezAudioParameter::refreshComboBox (juce::ComboBox& box, juce::NotificationType notification) const
{
    box.setSelectedId (comboIdForRealValue(), notification);
}

void ZezAudioParameter::attachSlider (juce::Slider* slider)
{
    valueLabel = nullptr;
    showPopupOnHover = true;
    refreshControlsOnChange = true;
    firstSlider = slider;

    slider->addListener (this);
    slider->setName (name);
    slider->setComponentID (name);
    slider->addMouseListener (this, false);
    slider->setNormalisableRange ({ (double) range.start, (double) range.end, (double) range.interval, (double) range.skew });
    slider->setValue (getRealValue(), juce::dontSendNotification);
}

void ZezAudioParameter::attachButton (juce::Button* button)
{
    refreshControlsOnChange = true;
    firstButton = button;

    button->setName (name);
    button->addMouseListener (this, false);
    button->setToggleState (getValue() != 0.0f, juce::sendNotificationSync);
    button->addListener (this);
}

void ZezAudioParameter::attachComboBox (juce::ComboBox* box, bool refresh)
{
    firstComboBox = box;
    refreshControlsOnChange = refresh;
    box->setName (name);

    if (refresh)
    {
        box->addMouseListener (this, false);
        refreshComboBox (*box, juce::sendNotificationSync);
    }

    box->addListener (this);
}

void ZezAudioParameter::attachSecondComboBox (juce::ComboBox* box)
{
    secondComboBox = box;
    box->setName (name);
    box->addMouseListener (this, false);
    refreshComboBox (*box, juce::sendNotificationSync);
    box->addListener (this);
}

void ZezAudioParameter::detachControls()
{
    valueLabel = nullptr;
    valuePopup.reset();

    auto release = [this] (auto& control)
    {
        if (auto* c = control.getComponent())
        {
            c->removeListener (this);
            c->removeMouseListener (this);
        }
        control = nullptr;
    };

    release (firstSlider);
    release (secondSlider);
    release (firstButton);
    release (secondButton);
    release (firstComboBox);
    release (secondComboBox);
}

juce::String ZezAudioParameter::getTextWithName() const
{
    return name + ": " + (firstComboBox != nullptr ? firstComboBox->getText() : getText (getValue(), 0));
}

//==============================================================================
juce::PopupMenu ZezAudioParameter::buildContextMenu() const
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("Options");
    menu.addItem (1, "Midi Learn", true, false);
    menu.addItem (2, "Midi Unlearn", midiController != -1, false);
    return menu;
}

int ZezAudioParameter::showContextMenu (juce::Component* clicked)
{
    auto menu = buildContextMenu();
    if (clicked != nullptr)
        menu.setLookAndFeel (&clicked->getLookAndFeel());

    return menuPresenter != nullptr ? menuPresenter (menu, clicked) : 0;
}

void ZezAudioParameter::contextMenuChosen (int itemId)
{
    if (itemId <= 0)
        return;

    for (int i = listeners.size(); --i >= 0;)
        listeners.getUnchecked (i)->contextMenuItemChosen (this, itemId);
}

//==============================================================================
void ZezAudioParameter::sliderValueChanged (juce::Slider* slider)
{
    if (! suppressControlCallbacks)
    {
        const auto x = range.convertTo0to1 ((float) slider->getValue());
        setValue (x);
        sendValueChangedMessageToListeners (x);

        if (valuePopup != nullptr)
            valuePopup->setText (getTextWithName());
    }

    // The other controls follow, whichever side moved this one.
    triggerAsyncUpdate();
    suppressControlCallbacks = false;
}

void ZezAudioParameter::sliderDragStarted (juce::Slider*)
{
    if (! suppressControlCallbacks)
        beginChangeGesture();
}

void ZezAudioParameter::sliderDragEnded (juce::Slider*)
{
    if (! suppressControlCallbacks)
        endChangeGesture();
}

void ZezAudioParameter::buttonClicked (juce::Button* button)
{
    if (! suppressControlCallbacks)
    {
        const auto x = range.convertTo0to1 (button->getToggleState() ? 1.0f : 0.0f);
        setValue (x);
        sendValueChangedMessageToListeners (x);
    }

    suppressControlCallbacks = false;
}

void ZezAudioParameter::comboBoxChanged (juce::ComboBox* box)
{
    if (! suppressControlCallbacks)
    {
        beginChangeGesture();
        const auto id = box->getSelectedId() - (comboIdsFromOne ? 1 : 0);
        const auto x = range.convertTo0to1 ((float) id);
        setValue (x);
        sendValueChangedMessageToListeners (x);
        endChangeGesture();
    }

    suppressControlCallbacks = false;
}

void ZezAudioParameter::mouseEnter (const juce::MouseEvent& e)
{
    if (! showPopupOnHover)
        return;

    for (auto* slider : { firstSlider.getComponent(), secondSlider.getComponent() })
    {
        if (slider != nullptr && e.eventComponent == slider && slider->isEnabled())
        {
            valuePopup.reset();
            valuePopup = std::make_unique<PopupDisplayComponent> (*slider);
            valuePopup->setText (getTextWithName());
            valuePopup->setVisible (true);
            return;
        }
    }
}

void ZezAudioParameter::mouseExit (const juce::MouseEvent&)
{
    if (firstSlider != nullptr)
        valuePopup.reset();
}

void ZezAudioParameter::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
    {
        if (! contextMenuEnabled)
            return;

        contextMenuChosen (showContextMenu (e.eventComponent));

        if (firstSlider != nullptr)
            valuePopup.reset();
        return;
    }

    if (e.getNumberOfClicks() == 2)
    {
        const auto defaultReal = range.convertFrom0to1 (clampNormalised (getDefaultValue()));
        if (firstSlider != nullptr)
            firstSlider->setValue (defaultReal, juce::sendNotificationAsync);
        if (secondSlider != nullptr)
            secondSlider->setValue (defaultReal, juce::dontSendNotification);
    }
}

void ZezAudioParameter::handleAsyncUpdate()
{
    suppressControlCallbacks = true;

    for (int i = listeners.size(); --i >= 0;)
        listeners.getUnchecked (i)->parameterUpdated (this);

    const auto realValue = getRealValue();

    if (firstSlider != nullptr)
        firstSlider->setValue (realValue, juce::dontSendNotification);
    else if (firstButton != nullptr)
        firstButton->setToggleState (realValue != 0.0f, juce::sendNotificationSync);
    else if (firstComboBox != nullptr)
        refreshComboBox (*firstComboBox, juce::dontSendNotification);

    if (secondSlider != nullptr)
        secondSlider->setValue (realValue, juce::dontSendNotification);
    else if (secondButton != nullptr)
        secondButton->setToggleState (realValue != 0.0f, juce::sendNotificationSync);
    else if (secondComboBox != nullptr)
        refreshComboBox (*secondComboBox, juce::sendNotificationSync);

    suppressControlCallbacks = false;

    if (valueLabel != nullptr)
        valueLabel->setText (getText (getValue(), 0), juce::dontSendNotification);
}

} // namespace quillon

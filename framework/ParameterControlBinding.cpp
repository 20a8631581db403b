// The parameter's side of its editor controls: attaching, following them and
// keeping them in step, the hover bubble and the mouse gestures.
#include "ZezAudioParameter.h"

namespace quillon
{

// A combo box uses id 0 for "nothing selected", so lists whose real values start at 0 can shift by
// one: with comboIdsFromOne, real value 2 selects id 3. comboBoxChanged undoes the same shift.
int ZezAudioParameter::comboIdForRealValue() const
{
    return juce::roundToInt (getRealValue()) + (comboIdsFromOne ? 1 : 0);
}

void ZezAudioParameter::refreshComboBox (juce::ComboBox& box, juce::NotificationType notification) const
{
    box.setSelectedId (comboIdForRealValue(), notification);
}

// The slider works in real values, not normalised ones; sliderValueChanged converts them back. The
// parameter listens twice: as slider listener for values and drags, and as mouse listener for the
// bubble, the menu and the double click.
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
    // The range must come before the value, because a slider limits each value it is given to its
    // current range.
    slider->setNormalisableRange ({ (double) range.start, (double) range.end, (double) range.interval, (double) range.skew });
    slider->setValue (getRealValue(), juce::dontSendNotification);
}

void ZezAudioParameter::attachButton (juce::Button* button)
{
    refreshControlsOnChange = true;
    firstButton = button;

    button->setName (name);
    button->addMouseListener (this, false);
    // Set before this parameter becomes a listener: the button's other listeners hear the initial
    // state, but it does not come back here as a click.
    button->setToggleState (getValue() != 0.0f, juce::sendNotificationSync);
    button->addListener (this);
}

void ZezAudioParameter::attachComboBox (juce::ComboBox* box, bool refresh)
{
    firstComboBox = box;
    refreshControlsOnChange = refresh;
    box->setName (name);

    // Without refresh the box keeps its own initial selection and gets no mouse handling from
    // here, so no options menu opens on it. Its later selections still reach the parameter.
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

// Drops the popup first, since it was built on a slider, then unhooks both kinds of listener from
// each control that still exists. The attached pointers end up null, so later updates skip them.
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

// An attached combo box supplies its own item text; otherwise the parameter formats its current
// value.
juce::String ZezAudioParameter::getTextWithName() const
{
    return name + ": " + (firstComboBox != nullptr ? firstComboBox->getText() : getText (getValue(), 0));
}

void ZezAudioParameter::sliderValueChanged (juce::Slider* slider)
{
    if (! suppressControlCallbacks)
    {
        // The slider's real value is normalised before it is stored and reported, since both calls
        // take 0..1.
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

// Start and end of a drag bracket the value changes in between, so a host can treat them as one
// gesture.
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
        // The toggle counts as real value 1 or 0, which the range then normalises.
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
        // A selection has no drag around it, so the gesture is opened and closed here. With ids
        // from one and a linear range of 0..4, id 3 becomes real value 2 and is reported as 0.5.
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
        // The mouse listener also sits on buttons and combo boxes, so the event must come from one
        // of the two sliders, and an enabled one.
        if (slider != nullptr && e.eventComponent == slider && slider->isEnabled())
        {
            // Reset first, because plain assignment would build the new bubble while the old one
            // still exists.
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

        // The menu's result is handled at once; 0 means nothing was chosen and is ignored there.
        contextMenuChosen (showContextMenu (e.eventComponent));

        if (firstSlider != nullptr)
            valuePopup.reset();
        return;
    }

    if (e.getNumberOfClicks() == 2)
    {
        // A double click restores the default. The first slider notifies, so the new value reaches
        // the parameter and host through sliderValueChanged; the second moves silently, so the
        // reset is not reported twice.
        const auto defaultReal = range.convertFrom0to1 (clampNormalised (getDefaultValue()));
        if (firstSlider != nullptr)
            firstSlider->setValue (defaultReal, juce::sendNotificationAsync);
        if (secondSlider != nullptr)
            secondSlider->setValue (defaultReal, juce::dontSendNotification);
    }
}

void ZezAudioParameter::handleAsyncUpdate()
{
    // Must be set before the first button moves: its synchronous notification re-enters
    // buttonClicked, which would otherwise store and report the value as a user's change.
    suppressControlCallbacks = true;

    // Runs from the end so a listener may remove itself during its call.
    for (int i = listeners.size(); --i >= 0;)
        listeners.getUnchecked (i)->parameterUpdated (this);

    // Read after the listeners have run, so a value they change is the one the controls show.
    const auto realValue = getRealValue();

    if (firstSlider != nullptr)
        firstSlider->setValue (realValue, juce::dontSendNotification);
    else if (firstButton != nullptr)
        firstButton->setToggleState (realValue != 0.0f, juce::sendNotificationSync);
    else if (firstComboBox != nullptr)
        refreshComboBox (*firstComboBox, juce::dontSendNotification);

    // The second control is chosen independently of the first, so a slider can be paired with a
    // button or combo box.
    if (secondSlider != nullptr)
        secondSlider->setValue (realValue, juce::dontSendNotification);
    else if (secondButton != nullptr)
        secondButton->setToggleState (realValue != 0.0f, juce::sendNotificationSync);
    else if (secondComboBox != nullptr)
        refreshComboBox (*secondComboBox, juce::sendNotificationSync);

    suppressControlCallbacks = false;

    if (valueLabel != nullptr)
        valueLabel->setText (getText (getValue(), 0), juce::dontSendNotification);

    // Reading and clearing in one step keeps a flag raised meanwhile by another thread for the
    // next update. The listeners then receive the value the parameter holds now.
    if (valueRefused.exchange (false))
        sendValueChangedMessageToListeners (getValue());
}

} // namespace quillon

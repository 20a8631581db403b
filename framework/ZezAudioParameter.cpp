#include "ZezAudioParameter.h"
#include "ModulationMatrix.h"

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
std::vector<int> ZezAudioParameter::rowsAimedHere() const
{
    std::vector<int> aimed;
    if (modulationMatrix == nullptr)
        return aimed;

    const juce::ScopedLock sl (modulationMatrix->lock);
    for (const auto& row : modulationMatrix->rows)
        if (row.destination == modulationDestination)
            aimed.push_back (row.index);
    return aimed;
}

// Item ids with a matrix, for n rows aimed here and m source names:
// 3 + 2k / 4 + 2k enable / disable row k; B = 3 + 2n adds source 1 .. m - 1;
// R = B + m - 1 removes row k; X = R + n removes them all.
juce::PopupMenu ZezAudioParameter::buildContextMenu() const
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("Options");
    menu.addItem (1, "Midi Learn", true, false);
    menu.addItem (2, "Midi Unlearn", midiController != -1, false);

    if (modulationMatrix == nullptr)
        return menu;

    const auto aimed = rowsAimedHere();
    const juce::ScopedLock sl (modulationMatrix->lock);
    const auto& rows = modulationMatrix->rows;
    const auto n = (int) aimed.size();
    const auto sources = modulationMatrix->sourceNames;

    menu.addSeparator();
    for (int k = 0; k < n; ++k)
    {
        const auto& row = rows[(size_t) aimed[(size_t) k]];
        if (k == 0)
            menu.addSectionHeader ("Modulation Sources");

        juce::PopupMenu onOff;
        onOff.addItem (3 + 2 * k, "Enable", true, row.enabled);
        onOff.addItem (4 + 2 * k, "Disable", true, ! row.enabled);
        menu.addSubMenu (row.sourceName, onOff);

        if (k == n - 1)
            menu.addSeparator();
    }

    const auto b = 3 + 2 * n;
    const auto r = b + juce::jmax (0, sources.size() - 1);

    juce::PopupMenu add;
    for (int s = 1; s < sources.size(); ++s)
        add.addItem (b + s - 1, sources[s]);
    menu.addSubMenu ("Add Modulation Source", add);

    juce::PopupMenu remove;
    for (int k = 0; k < n; ++k)
        remove.addItem (r + k, rows[(size_t) aimed[(size_t) k]].sourceName);
    menu.addSubMenu ("Remove Modulation Source", remove, n > 0);

    menu.addItem (r + n, "Remove All Modulation Sources", n > 0, false);
    return menu;
}

void ZezAudioParameter::handleMatrixChoice (int itemId)
{
    if (modulationMatrix == nullptr || itemId < 3)
        return;

    auto& matrix = *modulationMatrix;
    const auto aimed = rowsAimedHere();
    const auto n = (int) aimed.size();
    const auto numSources = matrix.sourceNames.size();
    const auto b = 3 + 2 * n;
    const auto r = b + juce::jmax (0, numSources - 1);
    const auto x = r + n;

    // Rows from 36 on are shared: removing a source there frees the row whole; the
    // reserved rows below keep their source and only lose this destination.
    auto removeRow = [&] (int index)
    {
        matrix.changeRow (index, [index] (ModulationRow& row)
        {
            if (index >= 36)
            {
                row.source = 0;
                row.sourceName = "---";
            }
            row.destination = 0;
            row.destinationName = "---";
            row.enabled = false;
        });
    };

    if (itemId < b)
    {
        const auto enable = (itemId % 2) == 1;
        matrix.changeRow (aimed[(size_t) ((itemId - 3) / 2)], [enable] (ModulationRow& row) { row.enabled = enable; });
    }
    else if (itemId < r)
    {
        const auto s = itemId - b + 1;
        auto firstFree = [&] (int from, int to)
        {
            const juce::ScopedLock sl (matrix.lock);
            for (int i = from; i <= to && i < (int) matrix.rows.size(); ++i)
                if (matrix.rows[(size_t) i].isFree())
                    return i;
            return -1;
        };

        auto free = -1;
        if (s >= 1 && s <= 9)
            free = firstFree (4 * (s - 1), 4 * s - 1);
        else if (s >= 10 && s <= 17)
            free = firstFree (4 * s + 8, 4 * s + 11);
        if (free < 0)
            free = firstFree (36, 47);
        if (free < 0)
            return;

        const auto sourceName = matrix.sourceNames[s];
        const auto destinationName = matrix.destinationNames[modulationDestination];
        const auto destination = modulationDestination;
        matrix.changeRow (free, [=] (ModulationRow& row)
        {
            row.source = s;
            row.destination = destination;
            row.sourceName = sourceName;
            row.destinationName = destinationName;
            row.enabled = true;
        });
    }
    else if (itemId < x)
    {
        removeRow (aimed[(size_t) (itemId - r)]);
    }
    else if (itemId == x)
    {
        for (const auto index : aimed)
            removeRow (index);
    }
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

    handleMatrixChoice (itemId);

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

#pragma once

#include "PopupDisplayComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>

namespace quillon
{

class ModulationMatrix;

/** Clamps to 0..1; NaN becomes 0 so a bad text or document can't poison a value. */
inline float clampNormalised (float v) noexcept
{
    return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
}

/** Supplies a parameter's text and real value in place of its range mapping. */
struct ParameterTextConverter
{
    virtual ~ParameterTextConverter() = default;
    virtual juce::String getText (float normalisedValue) const = 0;
    virtual float getRealValue (float normalisedValue) const = 0;
};

/**
    A host-automatable parameter. It stores a normalised value (0..1), maps it
    onto a linear or skewed real range, and hands the real value to value
    callbacks on whichever thread changed it.

    The host sees the identifier as the parameter's ID, so LV2 and VST3 hosts
    get stable, distinct IDs. Its NormalisableRange is the value as the kinds
    show it; LV2 hosts see and send values in that range.

    Editor controls bound to it (up to two sliders, buttons and combo boxes)
    stay in step through an asynchronous refresh on the message thread; their
    moves reach the value, the callbacks and the host with change gestures.
*/
class ZezAudioParameter : public juce::RangedAudioParameter,
                          public juce::Slider::Listener,
                          public juce::Button::Listener,
                          public juce::ComboBox::Listener,
                          public juce::MouseListener,
                          private juce::AsyncUpdater
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        /** Message thread: after each control refresh and once when added. */
        virtual void parameterUpdated (ZezAudioParameter*) = 0;
        virtual void contextMenuItemChosen (ZezAudioParameter*, int /*itemId*/) {}
    };

    /** The default is in real units; it is stored normalised and clamped. */
    ZezAudioParameter (const juce::String& parameterID, const juce::String& name,
                       float defaultValue, float rangeStart, float rangeEnd,
                       float interval = 0.0f, float skew = 1.0f);
    ~ZezAudioParameter() override;

    float getValue() const override;
    /** Any thread. Stores the value, runs the value callbacks on the calling
        thread and schedules the control refresh on the message thread. */
    void setValue (float newValue) override;
    /** Any thread: drops a scheduled control refresh. One the message thread
        has already begun still runs to its end. */
    void cancelControlRefresh() { cancelPendingUpdate(); }
    float getDefaultValue() const override;
    juce::String getName (int maximumStringLength) const override;
    juce::String getLabel() const override;
    /** The text of the normalised value given, as the editor shows that value;
        the length limit is ignored. */
    juce::String getText (float normalisedValue, int maximumStringLength) const override;
    /** The inverse of getText: a displayed or typed text (unit optional) back to
        a normalised value, clamped to 0..1. A text that holds no number gives
        the current value, so a host applying it changes nothing. */
    float getValueForText (const juce::String& text) const override;

    virtual float getRealValue() const;

    /** False for a parameter that only keeps its place in the host contract:
        generic editors and automation lists leave it out where the format
        lets the plug-in say so. */
    bool isAutomatable() const override { return ! hiddenFromHosts; }

    const juce::String& getIdentifier() const noexcept { return paramID; }
    const juce::NormalisableRange<float>& getRange() const noexcept { return range; }
    /** The value in the units its text shows; the real range unless a kind says otherwise. */
    const juce::NormalisableRange<float>& getNormalisableRange() const override { return range; }

    void addListener (Listener*);
    void removeListener (Listener*);
    using juce::AudioProcessorParameter::addListener;
    using juce::AudioProcessorParameter::removeListener;

    /** Appends the callback and calls it at once with the current real value. */
    void addValueCallback (std::function<void (float)> callback);

    void setTextConverter (std::unique_ptr<ParameterTextConverter>);

    //==========================================================================
    // Controls. Message thread only.

    void attachSlider (juce::Slider*);
    void attachButton (juce::Button*);
    void attachComboBox (juce::ComboBox*, bool refresh);
    void attachSecondComboBox (juce::ComboBox*);
    /** Releases every control; the editor calls it before its panel goes away. */
    void detachControls();
    /** name + ": " + the displayed text. */
    juce::String getTextWithName() const;

    /** The options menu: "Options", "Midi Learn", "Midi Unlearn", and with a modulation
        matrix the sources aimed at this parameter (ids: see handleMatrixChoice). */
    juce::PopupMenu buildContextMenu() const;
    /** Shows the options menu at the component and returns the chosen id, 0 if dismissed. */
    int showContextMenu (juce::Component* clicked);
    /** Handles a chosen menu id (matrix rows), then tells the listeners; a dismissed menu (0) does nothing. */
    void contextMenuChosen (int itemId);

    /** Shows a menu and returns the chosen id; tests replace it to choose without a display. */
    static std::function<int (juce::PopupMenu&, juce::Component*)> menuPresenter;

    PopupDisplayComponent* getValuePopup() const noexcept { return valuePopup.get(); }

    int midiController = -1;
    bool showPopupOnHover = true;
    // Bound controls belong to the editor; safe pointers turn a control deleted
    // without detaching into "no control" instead of a dangling one.
    juce::Component::SafePointer<juce::Label> valueLabel;
    /** Set when the parameter is a modulation destination; the menu then manages its sources. */
    ModulationMatrix* modulationMatrix = nullptr;
    int modulationDestination = 0;
    juce::Component::SafePointer<juce::Slider> firstSlider, secondSlider;
    juce::Component::SafePointer<juce::Button> firstButton, secondButton;
    juce::Component::SafePointer<juce::ComboBox> firstComboBox, secondComboBox;
    juce::StringArray choiceTexts;
    bool useChoiceTexts = false;
    bool comboIdsFromOne = false;
    bool contextMenuEnabled = true;
    /** Set before the host sees the parameter: it keeps its ID, value and
        place in the state, but generic views leave it out (see isAutomatable). */
    bool hiddenFromHosts = false;
    std::atomic<bool> ignoreSetValue { false };
    std::atomic<bool> suppressControlCallbacks { false };
    std::atomic<bool> refreshControlsOnChange { true };

protected:
    /** A real value (clamped to the range) as a normalised value. */
    float normalisedFromReal (float realValue) const;
    /** The real value of a normalised one, clamped to 0..1 first. */
    float realValueFor (float normalisedValue) const;
    /** True when the text, after spaces and a sign, starts with a number. */
    static bool startsWithNumber (const juce::String& text);

    std::unique_ptr<ParameterTextConverter> textConverter;
    const juce::NormalisableRange<float> range;
    const float defaultValue;

private:
    void handleAsyncUpdate() override;

    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;
    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::ComboBox*) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;

    /** Rows of the matrix aimed at this parameter, in row order. */
    std::vector<int> rowsAimedHere() const;
    void handleMatrixChoice (int itemId);

    int comboIdForRealValue() const;
    void refreshComboBox (juce::ComboBox&, juce::NotificationType) const;

    std::unique_ptr<PopupDisplayComponent> valuePopup;

    // Written from host threads and read from any: a plain atomic, not a juce::Value.
    std::atomic<double> value;
    std::atomic<bool> valueRefused { false };
    juce::Array<Listener*> listeners;
    juce::Array<std::function<void (float)>> valueCallbacks;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZezAudioParameter)
};

} // namespace quillon

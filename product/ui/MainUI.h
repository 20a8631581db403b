#pragma once

#include "AccurateGainReductionComponent.h"
#include "AccurateLevelMeterComponent.h"
#include "PanelArtwork.h"
#include "framework/ImageToggleButton.h"
#include "framework/Knob.h"
#include "framework/PluginState.h"

/**
    The product's panel, 1600 x 665 design pixels: the background picture,
    the four knobs, the mode and bypass switches and the preset bar, each
    bound to its parameter through the plug-in state. The editor scales it.
*/
class MainUI : public juce::Component,
               private juce::AsyncUpdater,
               private juce::Button::Listener,
               private juce::Slider::Listener
{
public:
    explicit MainUI (quillon::PluginState&);
    ~MainUI() override;

    void paint (juce::Graphics&) override;

    /** Puts the input meter's threshold marker at the threshold knob's value. */
    void showThreshold (float thresholdDb);

    /** Whether every control and the background have their pictures. The
        first panel of a process opens before they are decoded; each one shows
        as soon as it is, and a control draws nothing until then. */
    bool showsAllPictures() const;

    quillon::Knob thresholdKnob, inputGainKnob, thdKnob, makeUpKnob;
    AccurateLevelMeterComponent outputMeter;
    quillon::ImageToggleButton previousButton, nextButton, presetNameButton, saveButton, initButton;
    quillon::ImageToggleButton modeSwitch, bypassButton;
    AccurateLevelMeterComponent inputMeter;
    juce::HyperlinkButton logoLink;
    AccurateGainReductionComponent gainReductionMeter;

private:
    void handleAsyncUpdate() override { assignImages (false); }
    void buttonClicked (juce::Button*) override;
    void sliderValueChanged (juce::Slider*) override;
    void configureMeters();
    void assignImages (bool all);
    void setTooltips();

    quillon::PluginState& state;
    juce::SharedResourcePointer<PanelArtwork> pictures;
    juce::Image background;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainUI)
};

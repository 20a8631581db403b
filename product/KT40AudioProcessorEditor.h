#pragma once

#include "framework/EditorTooltipWindow.h"
#include "framework/ZezAudioProcessorEditor.h"

class KT40AudioProcessor;
class MainUI;

/**
    The plug-in window: the main panel, scaled, with tooltips. It feeds the
    gain-reduction meter from the compressor, and shows the preset's name and
    moves the threshold marker when a state or preset has been loaded.
*/
class KT40AudioProcessorEditor : public quillon::ZezAudioProcessorEditor,
                                 private juce::Timer,
                                 private quillon::PluginState::Listener,
                                 private juce::AsyncUpdater
{
public:
    explicit KT40AudioProcessorEditor (KT40AudioProcessor&);
    ~KT40AudioProcessorEditor() override;

    void paint (juce::Graphics&) override;

    MainUI* getMainUI() const noexcept { return mainUI; }
    juce::TooltipWindow& getTooltipWindow() noexcept { return tooltipWindow; }

private:
    void timerCallback() override;
    void stateLoaded() override;
    void handleAsyncUpdate() override;

    quillon::EditorTooltipWindow tooltipWindow { this, 2000 };
    MainUI* mainUI = nullptr;
    KT40AudioProcessor* kt40Processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KT40AudioProcessorEditor)
};

#include "KT40AudioProcessorEditor.h"
#include "KT40AudioProcessor.h"
#include "ParameterIds.h"
#include "ui/MainUI.h"

KT40AudioProcessorEditor::KT40AudioProcessorEditor (KT40AudioProcessor& p)
    : quillon::ZezAudioProcessorEditor (p), kt40Processor (&p)
{
    auto& stateLookAndFeel = p.state.getLookAndFeel();
    if (&getLookAndFeel() != &stateLookAndFeel)
        setLookAndFeel (&stateLookAndFeel);

    auto panel = std::make_unique<MainUI> (p.state);
    mainUI = panel.get();
    setMainComponent (std::move (panel));

    setBaseSize (mainUI->getWidth(), mainUI->getHeight());
    startTimer (41);
    p.state.addListener (this);
    p.editorOpened();
}

KT40AudioProcessorEditor::~KT40AudioProcessorEditor()
{
    kt40Processor->editorClosing();
    zezProcessor.state.removeListener (this);
    cancelPendingUpdate();
    mainUI = nullptr;
    stopTimer();
    setLookAndFeel (nullptr);
}

void KT40AudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void KT40AudioProcessorEditor::timerCallback()
{
    if (mainUI != nullptr)
        mainUI->gainReductionMeter.setGainReduction (kt40Processor->getGainReductionDb());
}

// A host may restore its project from any thread; the panel is touched on the message thread only.
void KT40AudioProcessorEditor::stateLoaded()
{
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
        handleAsyncUpdate();
    else
        triggerAsyncUpdate();
}

void KT40AudioProcessorEditor::handleAsyncUpdate()
{
    if (mainUI == nullptr)
        return;

    // Whoever loaded it: the preset bar, or the host's preset menu, program or saved state.
    mainUI->presetNameButton.setButtonText (zezProcessor.state.getPresetName());
    mainUI->showThreshold (zezProcessor.state.findParameter (ParameterIds::thresh)->getRealValue());
    mainUI->repaint();
}

/*
 * Plays audio through the processor with its editor open, then paints the editor, all in one call
 * on the calling thread. The bus layout and rate are set before the editor is created, and the
 * play loop then alternates audio blocks with meter refreshes counted in samples. The readings are
 * taken from the same meters that are about to be painted, so numbers and picture agree.
 */
#include "EditorSnapshot.h"

#include "framework/LevelMeter.h"
#include "product/KT40AudioProcessor.h"
#include "product/KT40AudioProcessorEditor.h"
#include "product/ui/MainUI.h"
#include "product/ui/PanelLayout.h"

juce::Image snapshotAfterPlaying (KT40AudioProcessor& processor, const FrameReader& read, juce::int64 length, int numChannels,
                                  double sampleRate, int blockSize, double scale, MeterReadings& readings)
{
    const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);
    processor.setBusesLayout (layout);
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    // The editor opens at the size the project remembers, with every picture.
    processor.prepareArtwork().waitUntilDecoded();
    processor.uiWidth = juce::roundToInt (PanelLayout::width * scale);
    processor.uiHeight = juce::roundToInt (PanelLayout::height * scale);
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    auto* kt40Editor = dynamic_cast<KT40AudioProcessorEditor*> (editor.get());
    // An empty image is the only sign of failure, and the readings then keep the values the caller
    // passed in.
    if (kt40Editor == nullptr)
        return {};

    // Lets the controls take up the parameters' values, which reach them asynchronously.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);

    auto& ui = *kt40Editor->getMainUI();
    auto* inputMeter = processor.state.findMeter ("InputMeter");
    auto* outputMeter = processor.state.findMeter ("OutputMeter");
    auto refreshMeters = [&]
    {
        inputMeter->deliverLevels();
        outputMeter->deliverLevels();
        ui.gainReductionMeter.setGainReduction (processor.getGainReductionDb());
    };

    // At 48000 Hz and 24 refreshes a second this is 2000 samples. The minimum of 1 keeps the
    // subtracting loop below from running forever.
    const auto samplesPerRefresh = juce::jmax (1, juce::roundToInt (sampleRate / quillon::LevelMeter::refreshRate));
    juce::AudioBuffer<float> block (numChannels, blockSize);
    juce::MidiBuffer midi;
    int sinceRefresh = 0;

    for (juce::int64 start = 0; start < length; start += blockSize)
    {
        const auto n = (int) juce::jmin ((juce::int64) blockSize, length - start);
        // The last block may be shorter, and the existing allocation is reused for it. Old
        // contents are not cleared, so read has to fill all n frames.
        block.setSize (numChannels, n, false, false, true);
        if (! read (block, start, n))
            return {};

        processor.processBlock (block, midi);

        // The remainder carries over: blocks of 512 with a 2000-sample interval refresh after the
        // fourth block and keep 48. A block of 4096 refreshes twice and keeps 96.
        for (sinceRefresh += n; sinceRefresh >= samplesPerRefresh; sinceRefresh -= samplesPerRefresh)
            refreshMeters();
    }

    readings.input[0] = ui.inputMeter.getLevel (0);
    readings.input[1] = ui.inputMeter.getLevel (1);
    readings.output[0] = ui.outputMeter.getLevel (0);
    readings.output[1] = ui.outputMeter.getLevel (1);
    readings.gainReduction = ui.gainReductionMeter.getValue();

    // The editor's size already includes the scale, so the snapshot factor stays at 1.
    auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    // The editor refers to the processor and must go first; ui dangles from here on.
    editor.reset();
    processor.releaseResources();
    return image;
}

#include "../HostAudioThread.h"
#include "product/KT40AudioProcessorEditor.h"
#include "product/ui/MainUI.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <iostream>

namespace
{
    using Clock = std::chrono::steady_clock;

    double millisecondsSince (Clock::time_point start)
    {
        return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
    }

    struct MeterEar : quillon::LevelMeter::Listener
    {
        void levelsChanged (float, float) override { ++heard; }
        int heard = 0;
    };

    /** Creates the editor as a host does (JUCE holds its editor lock meanwhile); returns the milliseconds it took. */
    double openEditor (KT40AudioProcessor& processor)
    {
        const auto start = Clock::now();
        processor.createEditorIfNeeded();
        return millisecondsSince (start);
    }

    void closeEditor (KT40AudioProcessor& processor)
    {
        delete processor.getActiveEditor();
    }
}

// The first editor of a process starts decoding the pictures; the audio
// thread must never wait for that, nor for the build of any editor.
TEST (AudioThread, BlocksRunOnWhileEditorsAreBuiltAndTheirPicturesDecode)
{
    testing_support::Harness h;
    auto& processor = *h.processor;
    testing_support::HostAudioThread audio (processor);
    audio.waitForBlocks (5);
    const auto quietWorstMs = audio.worstBlockMs.load();

    const auto blocksBefore = audio.blocks.load();
    const auto start = Clock::now();
    const auto firstOpenMs = openEditor (processor);
    processor.prepareArtwork().waitUntilDecoded();
    const auto decodedMs = millisecondsSince (start);
    const auto blocksWhileDecoding = audio.blocks.load() - blocksBefore;
    closeEditor (processor);

    double slowestLaterOpenMs = 0.0;
    for (int i = 0; i < 20; ++i)
    {
        slowestLaterOpenMs = std::max (slowestLaterOpenMs, openEditor (processor));
        audio.waitForBlocks (1);
        closeEditor (processor);
    }
    audio.waitForBlocks (2);
    const auto worstMs = audio.worstBlockMs.load();

    std::cout << "first editor (cold) " << firstOpenMs << " ms, its pictures decoded after " << decodedMs
              << " ms, later editors at most " << slowestLaterOpenMs << " ms; worst block " << worstMs
              << " ms (before the first editor " << quietWorstMs << " ms), " << blocksWhileDecoding
              << " blocks until the pictures were decoded\n";

    // A block every 10.7 ms: decoding for even 100 ms leaves room for several.
    EXPECT_GE (blocksWhileDecoding, (int) (decodedMs / 10.7) / 4);
    EXPECT_LT (worstMs, decodedMs / 4.0);
}

// A host creates instances that may never show an editor: none decodes the
// pictures. The first editor starts it, and its processor keeps them for later editors.
TEST (FirstEditor, PicturesAreDecodedOnlyOnceAnEditorIsWantedThenKept)
{
    std::unique_ptr<juce::AudioProcessor> plugin (createPluginFilter());
    auto& processor = dynamic_cast<KT40AudioProcessor&> (*plugin);
    processor.prepareToPlay (48000.0, 512);
    const juce::SharedResourcePointer<PanelArtwork> probe;
    EXPECT_EQ (probe.getReferenceCount(), 1) << "no one but this test holds the pictures";

    processor.createEditorIfNeeded();
    closeEditor (processor);
    EXPECT_EQ (probe.getReferenceCount(), 2) << "the processor keeps them after its editor closes";

    plugin.reset();
    EXPECT_EQ (probe.getReferenceCount(), 1);
}

// The first editor of a process opens before its pictures are decoded: each
// control draws nothing until its picture comes, then shows it, and the panel
// ends up as an editor opened later paints it.
TEST (FirstEditor, PanelFillsInAsThePicturesArrive)
{
    testing_support::Harness cold;
    std::unique_ptr<juce::AudioProcessorEditor> first (cold.processor->createEditorIfNeeded());
    auto& ui = *dynamic_cast<KT40AudioProcessorEditor&> (*first).getMainUI();

    for (auto* knob : { &ui.thresholdKnob, &ui.inputGainKnob, &ui.thdKnob, &ui.makeUpKnob })
        EXPECT_FALSE (knob->drawWithLookAndFeel) << "no plain slider while the strip decodes";
    for (auto* button : { &ui.previousButton, &ui.nextButton, &ui.saveButton, &ui.initButton, &ui.modeSwitch, &ui.bypassButton })
        EXPECT_FALSE (button->noImages) << "no plain toggle while the pictures decode";

    const auto deadline = Clock::now() + std::chrono::seconds (30);
    while (! ui.showsAllPictures() && Clock::now() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    ASSERT_TRUE (ui.showsAllPictures());

    testing_support::Harness warm;
    std::unique_ptr<juce::AudioProcessorEditor> later (warm.processor->createEditorIfNeeded());
    const auto a = first->createComponentSnapshot (first->getLocalBounds(), true, 1.0f);
    const auto b = later->createComponentSnapshot (later->getLocalBounds(), true, 1.0f);
    ASSERT_EQ (a.getBounds(), b.getBounds());
    int differing = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            differing += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
    EXPECT_EQ (differing, 0);
}

// Editors closed while the pictures still decode leave nothing behind that a decoded picture reaches.
TEST (FirstEditor, ClosingBeforeThePicturesArriveLeavesNoListener)
{
    testing_support::Harness h;
    for (int i = 0; i < 3; ++i)
    {
        h.processor->createEditorIfNeeded();
        closeEditor (*h.processor);
    }
    h.processor->prepareArtwork().waitUntilDecoded();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
}

// The meters are fed between the moment an editor is complete and the start of its destruction.
TEST (AudioThread, MetersAreFedOnlyWhileAnEditorIsOpen)
{
    testing_support::Harness h;
    auto& processor = *h.processor;
    auto* meter = processor.state.findMeter ("InputMeter");
    ASSERT_NE (meter, nullptr);
    MeterEar ear;
    meter->addListener (&ear);

    auto runBlocks = [&]
    {
        h.process (testing_support::noise (4096, 0.5f), 512);
        meter->deliverLevels();
    };

    runBlocks();
    EXPECT_EQ (ear.heard, 0);

    processor.createEditorIfNeeded();
    runBlocks();
    EXPECT_EQ (ear.heard, 1);

    closeEditor (processor);
    runBlocks();
    EXPECT_EQ (ear.heard, 1);

    meter->removeListener (&ear);
}

#include "../HostAudioThread.h"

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

// The first editor of a process waits for its pictures; the audio thread must
// never wait with it, nor for any later editor.
TEST (AudioThread, BlocksRunOnWhileEditorsAreBuilt)
{
    testing_support::Harness h;
    auto& processor = *h.processor;
    testing_support::HostAudioThread audio (processor);
    audio.waitForBlocks (5);
    const auto quietWorstMs = audio.worstBlockMs.load();

    const auto blocksBefore = audio.blocks.load();
    const auto firstOpenMs = openEditor (processor);
    const auto blocksDuringFirstOpen = audio.blocks.load() - blocksBefore;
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

    std::cout << "first editor (cold) " << firstOpenMs << " ms, later editors at most " << slowestLaterOpenMs
              << " ms; worst block " << worstMs << " ms (before the first editor " << quietWorstMs << " ms), "
              << blocksDuringFirstOpen << " blocks during the first build\n";

    // A block every 10.7 ms: a build of even 100 ms leaves room for several.
    EXPECT_GE (blocksDuringFirstOpen, (int) (firstOpenMs / 10.7) / 4);
    EXPECT_LT (worstMs, firstOpenMs / 4.0);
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

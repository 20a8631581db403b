#include "../ProcessorHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// Host threads move parameters and save and restore the state while the audio
// thread runs blocks and editors come and go, as hosts do. Run under ThreadSanitizer by scripts/tsan.sh.
TEST (Concurrency, AutomationAndStateWhileBlocksRun)
{
    testing_support::Harness h;
    auto& processor = *h.processor;
    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };

    std::thread audio ([&]
    {
        auto buffer = testing_support::noise (512, 0.9f);
        juce::MidiBuffer midi;
        while (running)
        {
            // JUCE's plug-in wrappers hold the callback lock around each block.
            const juce::ScopedLock lock (processor.getCallbackLock());
            processor.processBlock (buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 512; ++i)
                    ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
            buffer = testing_support::noise (512, 0.9f, 2, blocks++);
        }
    });

    std::thread automation ([&]
    {
        juce::Random random (7);
        // Keep moving them until the audio thread has run plenty of blocks meanwhile.
        for (int i = 0; i < 20000 || blocks < 500; ++i)
        {
            h.set ("thresh", random.nextFloat());
            h.set ("limit", (float) (i % 2));
            h.set ("input", random.nextFloat());
            h.set ("makeup", random.nextFloat());
            h.set ("distort", random.nextFloat() * 0.5f);
            if (i % 1000 == 0)
                h.set ("bypass", (float) ((i / 1000) % 2));
        }
    });

    std::thread host ([&]
    {
        for (int i = 0; i < 200; ++i)
        {
            juce::MemoryBlock blob;
            processor.getStateInformation (blob);
            processor.setStateInformation (blob.getData(), (int) blob.getSize());
            [[maybe_unused]] volatile auto gr = processor.getGainReductionDb();
        }
    });

    // Editors open and close, and remember their size, while the host restores states.
    std::thread editor ([&]
    {
        struct Watcher : quillon::PluginState::Listener { void stateLoaded() override {} };
        for (int i = 0; i < 2000; ++i)
        {
            Watcher watcher;
            processor.state.addListener (&watcher);
            processor.uiWidth = 800 + i % 100;
            processor.uiHeight = 332;
            processor.state.removeListener (&watcher);
        }
    });

    automation.join();
    host.join();
    editor.join();
    while (blocks < 200)
        std::this_thread::yield();
    running = false;
    audio.join();

    EXPECT_GE (blocks.load(), 200);
}

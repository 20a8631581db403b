/*
 * Keeps a processor busy on a second thread while a test acts on it from its own. The thread
 * starts on construction and stops on destruction, so the processor must outlive this object.
 * Results cross over through atomics that only run() writes.
 */
#pragma once

#include "ProcessorHarness.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace testing_support
{

/** An audio thread at a host's pace (noise in blocks of 512 at 48 kHz, under
    the callback lock as JUCE's wrappers hold it) that times every block. */
class HostAudioThread
{
public:
    using Clock = std::chrono::steady_clock;

    explicit HostAudioThread (juce::AudioProcessor& p) : processor (p)
    {
        thread = std::thread ([this] { run(); });
    }

    ~HostAudioThread()
    {
        running = false;
        thread.join();
    }

    void waitForBlocks (int count) const
    {
        // Counts from now, so a block already under way is the first to count.
        const auto target = blocks.load() + count;
        while (blocks.load() < target)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    std::atomic<int> blocks { 0 };
    std::atomic<double> worstBlockMs { 0.0 };

private:
    void run()
    {
        auto buffer = noise (512, 0.9f);
        juce::MidiBuffer midi;
        auto next = Clock::now();

        while (running)
        {
            // Taken before the lock, so time spent waiting for another holder counts towards the
            // block.
            const auto start = Clock::now();
            {
                const juce::ScopedLock lock (processor.getCallbackLock());
                processor.processBlock (buffer, midi);
            }
            const auto ms = std::chrono::duration<double, std::milli> (Clock::now() - start).count();
            worstBlockMs = std::max (worstBlockMs.load(), ms);
            ++blocks;
            buffer = noise (512, 0.9f, 2, blocks);

            // 512 samples at 48 kHz last 10.667 ms. A late block leaves the schedule unmoved, so
            // the following ones run without sleeping until it is caught up.
            next += std::chrono::microseconds (10667);
            std::this_thread::sleep_until (std::max (next, Clock::now()));
        }
    }

    juce::AudioProcessor& processor;
    std::atomic<bool> running { true };
    std::thread thread;
};

} // namespace testing_support

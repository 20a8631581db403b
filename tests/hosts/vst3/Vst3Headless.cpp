/*
 * Two threads share one plug-in instance: a worker feeds it a sine and judges each result, while
 * the calling thread watches standard input and reports progress. They communicate only through
 * atomics, a stop flag one way and two counters the other. The worker must be joined before the
 * plug-in is released.
 */
#include "Vst3Headless.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;

    bool inputEnded (int timeoutMs)
    {
        pollfd input { STDIN_FILENO, POLLIN, 0 };

        // A timeout (0) and a poll error (-1) both count as input still open.
        if (poll (&input, 1, timeoutMs) <= 0)
            return false;

        // Bytes that arrive are discarded; only end of file or a read error ends the run.
        char bytes[256];
        return read (STDIN_FILENO, bytes, sizeof (bytes)) <= 0;
    }
}

int runVst3Headless (const juce::String& bundle)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, bundle);

    juce::String error;
    auto plugin = types.isEmpty() ? nullptr : format.createInstanceFromDescription (*types[0], sampleRate, blockSize, error);

    if (plugin == nullptr)
    {
        std::fprintf (stderr, "cannot load %s: %s\n", bundle.toRawUTF8(), error.toRawUTF8());
        return 1;
    }

    plugin->prepareToPlay (sampleRate, blockSize);

    std::atomic<bool> stop { false };
    std::atomic<long> blocks { 0 }, badBlocks { 0 };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        long sample = 0;

        while (! stop)
        {
            // Processing overwrites the buffer in place, so it is refilled each time; sample runs
            // on across blocks to keep the sine's phase continuous.
            for (int i = 0; i < blockSize; ++i, ++sample)
                for (int ch = 0; ch < 2; ++ch)
                    buffer.setSample (ch, i, 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * (double) sample / sampleRate));

            plugin->processBlock (buffer, midi);

            const auto range = buffer.findMinMax (0, 0, blockSize);
            const auto fine = std::isfinite (range.getStart()) && std::isfinite (range.getEnd());
            // The first blocks are the look-ahead's silence.
            if (! fine || (blocks > 10 && range.getLength() == 0.0f))
                ++badBlocks;

            ++blocks;
            // 512 samples at 48 kHz last about 10.7 ms, so this sleep keeps roughly real-time
            // pace.
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
    });

    while (! inputEnded (200))
    {
        std::printf ("blocks %ld\n", blocks.load());
        std::fflush (stdout);
    }

    stop = true;
    audio.join();
    plugin->releaseResources();
    plugin.reset();

    std::printf ("blocks %ld, bad %ld\n", blocks.load(), badBlocks.load());
    // Input that ends before any block completes also fails.
    return badBlocks == 0 && blocks > 0 ? 0 : 1;
}

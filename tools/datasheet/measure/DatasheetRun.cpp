/*
 * Makes the test signals and runs them through a processor in small stereo blocks.
 * freshProcessor() configures and then prepares an instance; runThrough() feeds it and, when
 * asked, lines its output up with the input. burstSignal() is sine() with a level that switches at
 * two frames.
 */
#include "DatasheetRun.h"
#include "tools/render/Renderer.h"

#include "product/KT40AudioProcessor.h"

namespace datasheetRun
{
    std::vector<float> sine (double sampleRate, double hz, juce::int64 length, const std::function<double (juce::int64)>& levelDb)
    {
        std::vector<float> out ((size_t) length);
        // The phase comes from the frame number and not from a running sum, so a level change
        // leaves it unbroken and long signals do not drift.
        for (juce::int64 i = 0; i < length; ++i)
            out[(size_t) i] = (float) (fromDb (levelDb (i)) * std::sin (juce::MathConstants<double>::twoPi * hz * (double) i / sampleRate));
        return out;
    }

    std::unique_ptr<KT40AudioProcessor> freshProcessor (const RenderOptions& options, double sampleRate, juce::String& error)
    {
        auto processor = std::make_unique<KT40AudioProcessor>();
        if (! configureProcessor (*processor, options, error))
            return nullptr;
        if (! prepareAsHost (*processor, 2, sampleRate, blockSize))
        {
            // prepareAsHost() is not handed the error string, so the message is set here.
            error = "the processor refused a stereo layout";
            return nullptr;
        }
        return processor;
    }

    std::vector<float> runThrough (KT40AudioProcessor& processor, const std::vector<float>& input, bool compensate,
                                   const std::function<void (juce::int64)>& onBlock)
    {
        const auto length = (juce::int64) input.size();
        // With 480 frames of latency and 4800 of input, 5280 are run; the first 480 outputs are
        // dropped and 4800 come back.
        const auto latency = compensate ? (juce::int64) processor.getLatencySamples() : 0;
        const auto total = length + latency;

        std::vector<float> out;
        out.reserve (input.size());
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        juce::ScopedNoDenormals noDenormals;

        for (juce::int64 pos = 0; pos < total; pos += blockSize)
        {
            const auto n = (int) std::min<juce::int64> (blockSize, total - pos);
            block.setSize (2, n, false, false, true);
            for (int k = 0; k < n; ++k)
            {
                const auto x = pos + k < length ? input[(size_t) (pos + k)] : 0.0f;
                block.setSample (0, k, x);
                block.setSample (1, k, x);
            }

            processor.processBlock (block, midi);

            // Called after the block, so the processor's state belongs to the frames just run.
            // During the flush the frame passed can lie past the input's end.
            if (onBlock)
                onBlock (pos + n);

            for (int k = 0; k < n; ++k)
            {
                const auto frame = pos + k - latency;
                if (frame >= 0 && frame < length)
                    out.push_back (block.getSample (0, k));
            }
        }
        return out;
    }

    std::vector<float> burstSignal (double sampleRate, const BurstLevels& levels)
    {
        using namespace datasheetSignals;
        // At 48 kHz the high level covers frames 38400 to 47999 of 86400.
        const auto on = (juce::int64) std::llround (beforeBurst * sampleRate);
        const auto off = (juce::int64) std::llround ((beforeBurst + burst) * sampleRate);
        const auto length = (juce::int64) std::llround ((beforeBurst + burst + afterBurst) * sampleRate);
        return sine (sampleRate, 1000.0, length, [=] (juce::int64 i) { return (double) (i >= on && i < off ? levels.highDb : levels.lowDb); });
    }
}

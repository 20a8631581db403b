// Whole processBlock speed as a realtime factor: seconds of audio processed
// per CPU second, at 48 kHz stereo on the renderer's demo mix.

#include "product/KT40AudioProcessor.h"
#include "tools/DemoSignal.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

namespace
{
    constexpr double rate = 48000.0;

    // The values go to setValue unchanged, and the braces in the benchmarks below fill them in
    // this order: { 0.5f, 0.0f, 0.5f } sets thresh, limit and distort and leaves bypass at 0.
    struct Setting { float thresh = 0.5f, limit = 0.0f, distort = 0.0f, bypass = 0.0f; };

    const juce::AudioBuffer<float>& demo()
    {
        // Made on the first call and shared afterwards, so callers work on copies.
        static const auto signal = makeDemoSignal (rate, 20.0);
        return signal;
    }

    const juce::AudioBuffer<float>& burstThenSilence()
    {
        // 10.5 s are 504000 samples: demo samples 576000 to 599999 fill the first 24000, and the
        // other 480000 stay silent. The clear is needed because a new AudioBuffer's memory is
        // uninitialised.
        static const auto signal = []
        {
            juce::AudioBuffer<float> b (2, (int) (rate * 10.5));
            b.clear();
            for (int ch = 0; ch < 2; ++ch)
                b.copyFrom (ch, 0, demo(), ch, (int) (rate * 12.0), (int) (rate * 0.5));
            return b;
        }();
        return signal;
    }

    void run (benchmark::State& state, const juce::AudioBuffer<float>& signal, Setting setting)
    {
        const auto blockSize = (int) state.range (0);
        KT40AudioProcessor processor;
        auto set = [&] (const char* id, float v) { processor.state.findParameter (id)->setValue (v); };
        set ("thresh", setting.thresh);   // 0.5 is a -12 dB threshold
        set ("limit", setting.limit);
        set ("distort", setting.distort); // 0.5 is 50 %
        set ("bypass", setting.bypass);
        // prepareToPlay does not record the rate and block size in the base class; this call does,
        // as a host would before preparing.
        processor.setRateAndBufferSizeDetails (rate, blockSize);
        processor.prepareToPlay (rate, blockSize);

        juce::AudioBuffer<float> work (2, signal.getNumSamples());
        juce::MidiBuffer midi;
        const auto length = signal.getNumSamples();

        // The processor is prepared once, so each later iteration starts from the state the
        // previous one ended in.
        for (auto _ : state)
        {
            state.PauseTiming();
            // processBlock overwrites its input, so each iteration needs the signal afresh; the
            // copy stays out of the timing.
            work.makeCopyOf (signal, true);
            state.ResumeTiming();

            for (int start = 0; start + blockSize <= length; start += blockSize)
            {
                // Refers to work's own samples at this offset, without copying.
                juce::AudioBuffer<float> block (work.getArrayOfWritePointers(), 2, start, blockSize);
                juce::ScopedNoDenormals noDenormals;
                processor.processBlock (block, midi);
            }

            benchmark::DoNotOptimize (work.getReadPointer (0));
        }

        // Counts the whole blocks that ran: 504000 samples in blocks of 512 leave 192 over, so
        // 503808 samples, or 10.496 s, count.
        const auto seconds = (double) (length - length % blockSize) / rate;
        state.counters["realtime"] = benchmark::Counter (seconds * (double) state.iterations(), benchmark::Counter::kIsRate);
    }
}

static void Compress (benchmark::State& s)         { run (s, demo(), {}); }
static void Limit (benchmark::State& s)            { run (s, demo(), { 0.5f, 1.0f }); }
static void CompressWithThd (benchmark::State& s)  { run (s, demo(), { 0.5f, 0.0f, 0.5f }); }
static void Bypass (benchmark::State& s)           { run (s, demo(), { 0.5f, 0.0f, 0.0f, 1.0f }); }
static void BurstThenSilence (benchmark::State& s) { run (s, burstThenSilence(), {}); }

BENCHMARK (Compress)->Arg (512)->Arg (64)->Arg (4096)->Unit (benchmark::kMillisecond);
BENCHMARK (Limit)->Arg (512)->Unit (benchmark::kMillisecond);
BENCHMARK (CompressWithThd)->Arg (512)->Unit (benchmark::kMillisecond);
BENCHMARK (Bypass)->Arg (512)->Unit (benchmark::kMillisecond);
BENCHMARK (BurstThenSilence)->Arg (512)->Unit (benchmark::kMillisecond);

int main (int argc, char** argv)
{
    // JUCE's message manager has to exist before the first processor is built and until the last
    // is gone.
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

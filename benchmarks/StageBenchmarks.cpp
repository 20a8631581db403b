// Per-stage cost, to see where processBlock's time goes: stereo frames per
// CPU second for each stage alone on the demo mix, 512-sample blocks.

#include "product/dsp/CompressorCore.h"
#include "product/dsp/FastTanh.h"
#include "product/dsp/HighPassChain.h"
#include "product/dsp/SaturationStage.h"
#include "tools/DemoSignal.h"

#include <benchmark/benchmark.h>

#include <map>

namespace
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;

    const juce::AudioBuffer<float>& demoAt (double sampleRate)
    {
        // A map's elements stay put when others are added, so references returned for one rate
        // remain valid after another rate is made.
        static std::map<double, juce::AudioBuffer<float>> made;
        auto found = made.find (sampleRate);
        if (found == made.end())
            found = made.emplace (sampleRate, makeDemoSignal (sampleRate, 5.0)).first;
        return found->second;
    }

    // Calls process with two channel pointers for each block of blockSize frames; it must work in
    // place and not keep the pointers.
    template <typename Process>
    void runStage (benchmark::State& state, Process&& process, double sampleRate = rate)
    {
        // sampleRate only picks the signal. The caller has to prepare its stage at the same rate,
        // as the 384 kHz benchmark does by giving 384000.0 twice.
        const auto& signal = demoAt (sampleRate);
        juce::AudioBuffer<float> work (2, signal.getNumSamples());
        // Rounds down to whole blocks, since each stage is told to process blockSize frames:
        // 240000 samples would give 239616 and leave 384 unused.
        const auto length = signal.getNumSamples() - signal.getNumSamples() % blockSize;

        for (auto _ : state)
        {
            state.PauseTiming();
            // The stages overwrite work, so without this copy a second iteration would process
            // already processed audio.
            work.makeCopyOf (signal, true);
            state.ResumeTiming();

            // The stages are called directly here, so denormals, which can slow decaying filter
            // states badly, are switched off for the whole pass.
            juce::ScopedNoDenormals noDenormals;
            for (int start = 0; start < length; start += blockSize)
            {
                float* channels[] = { work.getWritePointer (0, start), work.getWritePointer (1, start) };
                process (channels);
            }
            benchmark::DoNotOptimize (work.getReadPointer (0));
        }

        // Stereo frames per CPU second; 1e9 / this is nanoseconds per frame.
        state.counters["frames"] = benchmark::Counter ((double) length * (double) state.iterations(), benchmark::Counter::kIsRate);
    }
}

static void StageHighPass (benchmark::State& state)
{
    // Prepared once outside the loop, so the filter state carries over from one block and
    // iteration to the next.
    HighPassChain chain;
    chain.prepare (rate);
    runStage (state, [&] (float* const* ch) { chain.process (ch, 2, blockSize); });
}

// Above 192 kHz the high-pass runs in double precision.
static void StageHighPassAt384kHz (benchmark::State& state)
{
    HighPassChain chain;
    chain.prepare (384000.0);
    runStage (state, [&] (float* const* ch) { chain.process (ch, 2, blockSize); }, 384000.0);
}

static void StageCompressor (benchmark::State& state)
{
    auto compressor = std::make_unique<CompressorCore>();
    compressor->prepare (rate);
    compressor->setThreshold (-12.0f);
    runStage (state, [&] (float* const* ch) { compressor->process (ch, 2, blockSize); });
}

static void StageSaturation (benchmark::State& state)
{
    auto saturation = std::make_unique<SaturationStage>();
    saturation->prepare (rate);
    saturation->setAmount (0.25f);
    runStage (state, [&] (float* const* ch) { saturation->process (ch, 2, blockSize); });
}

// The shaper alone: eight values per stereo frame at four times the rate.
static void StageShaper (benchmark::State& state)
{
    // Two channels times four is eight values per frame, so 512 frames make 4096 values.
    std::vector<float> values (8 * blockSize);
    // A sine between -1 and 1 that repeats about every 628 values, so the shaper sees some six and
    // a half cycles.
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = std::sin ((float) i * 0.01f);
    auto frames = 0.0;
    for (auto _ : state)
    {
        // tanhInPlace overwrites its input; the copy is timed along with it.
        auto copy = values;
        fastmath::tanhInPlace (copy.data(), (int) copy.size(), 1.4f);
        benchmark::DoNotOptimize (copy.data());
        // Adds 512 frames, not 4096 values, so the rate compares directly with the other stages.
        frames += blockSize;
    }
    state.counters["frames"] = benchmark::Counter (frames, benchmark::Counter::kIsRate);
}

BENCHMARK (StageHighPass);
BENCHMARK (StageHighPassAt384kHz);
BENCHMARK (StageShaper);
BENCHMARK (StageCompressor);
BENCHMARK (StageSaturation);

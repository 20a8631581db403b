// Reading a state document against its number of attributes: each distinct
// name goes into JUCE's global string pool, whose cost grows with the square
// of the count, so documents past the attribute limit are refused in one pass.
// Names are fresh in every iteration, as in a document never seen before.

#include "framework/StateDocumentParser.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace
{
    juce::String documentWithNames (int count, int generation)
    {
        // std::string: each append to a juce::String measures it from the start.
        std::string text ("<PluginState");
        const auto prefix = " g" + std::to_string (generation) + "n";
        for (int i = 0; i < count; ++i)
            text += prefix + std::to_string (i) + "=\"1\"";
        return juce::String (text + "/>");
    }
}

static void StateDocumentWithDistinctNames (benchmark::State& state)
{
    const auto count = (int) state.range (0);
    static int generation = 0;

    // Only the reading is timed.
    for (auto _ : state)
    {
        const auto text = documentWithNames (count, ++generation);
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize (quillon::parseStateDocument (text));
        state.SetIterationTime (std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
    }

    state.SetItemsProcessed (state.iterations() * count);
}

// Up to the limit, and far past it (refused). Few iterations: every one adds
// its names to the pool for good, which would slow the ones after it.
BENCHMARK (StateDocumentWithDistinctNames)
    ->Arg (1000)->Arg (quillon::maxDocumentAttributes)->Arg (1000000)
    ->Iterations (5)->UseManualTime()->Unit (benchmark::kMillisecond);

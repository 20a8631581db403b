// Reading a state document against its number of attributes: each distinct
// name goes into JUCE's global string pool, whose cost grows with the square
// of the count, so documents past the attribute limit are refused in one pass.
// Names are fresh in every iteration, as in a document never seen before.

#include "framework/StateDocumentParser.h"

#include <benchmark/benchmark.h>

namespace
{
    juce::String documentWithNames (int count, int generation)
    {
        juce::String text ("<PluginState");
        text.preallocateBytes ((size_t) count * 16);
        for (int i = 0; i < count; ++i)
            text << " g" << generation << "n" << i << "=\"1\"";
        return text + "/>";
    }
}

static void StateDocumentWithDistinctNames (benchmark::State& state)
{
    const auto count = (int) state.range (0);
    static int generation = 0;

    for (auto _ : state)
    {
        state.PauseTiming();
        const auto text = documentWithNames (count, ++generation);
        state.ResumeTiming();
        benchmark::DoNotOptimize (quillon::parseStateDocument (text));
    }

    state.SetItemsProcessed (state.iterations() * count);
}

// Up to the limit, and far past it (refused).
BENCHMARK (StateDocumentWithDistinctNames)->Arg (1000)->Arg (quillon::maxDocumentAttributes)->Arg (1000000)->Unit (benchmark::kMillisecond);

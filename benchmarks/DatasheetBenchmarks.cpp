// A whole datasheet of the built-in defaults, as `kt40-render --datasheet` makes it:
// every measurement, the drawing and the PNG (target: under 20 s).

#include "tools/datasheet/measure/Datasheet.h"
#include "tools/datasheet/draw/DatasheetPlot.h"

#include <benchmark/benchmark.h>

static void DatasheetOfTheDefaults (benchmark::State& state)
{
    for (auto _ : state)
    {
        DatasheetData data;
        juce::String error;
        if (! measureDatasheet ({}, data, error))
        {
            state.SkipWithError (error.toRawUTF8());
            return;
        }
        juce::MemoryOutputStream png;
        benchmark::DoNotOptimize (writeDatasheet (data, "datasheet", png));
        benchmark::DoNotOptimize (datasheetJson (data).length());
    }
}

BENCHMARK (DatasheetOfTheDefaults)->Unit (benchmark::kSecond)->UseRealTime()->Iterations (3);

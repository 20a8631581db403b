#pragma once

#include "LevelTrace.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>

struct PlotSettings
{
    juce::String title;
    juce::String subtitle;
    /** Output level (dBFS) for a steady input level (dBFS): the static transfer curve. */
    std::function<float (float)> transferDb;
    /** The input level (dBFS) at which the compressor's threshold lies. */
    float thresholdAtInputDb = 0.0f;
};

/** Levels and gain reduction over time beside the static transfer curve. */
juce::Image drawLevelPlot (const LevelTrace&, const PlotSettings&);

/** Draws the plot and writes it as PNG; false if the stream fails. */
bool writeLevelPlot (const LevelTrace&, const PlotSettings&, juce::OutputStream& png);

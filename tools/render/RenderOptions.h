#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

/** Parameter settings the command line gives; unset ones stay as they are. */
struct ParameterSettings
{
    std::optional<float> inputGainDb, makeupDb, thresholdDb, thdPercent;
    std::optional<bool> limitMode;
    bool bypass = false;
};

/** Settings that take effect at a time into the input, as host automation would. */
struct TimedSettings
{
    double seconds = 0.0;
    ParameterSettings settings;
};

/** What the command line asks of kt40-render. */
struct RenderOptions : ParameterSettings
{
    juce::String inputPath, outputPath, plotPath;
    /** --datasheet: a PNG path; the numbers go beside it as .json. */
    juce::String datasheetPath;
    bool demo = false;
    bool help = false;
    bool listPresets = false;
    /** A preset name or a .kt40comp path; the explicit options below override its values. */
    juce::String preset;

    /** In time order; settings given after --at T. */
    std::vector<TimedSettings> changes;
    /** Render a file that stops before its announced end, as far as it goes. */
    bool acceptCutOff = false;
    int blockSize = 512;
};

/** Parses the arguments after the program name. On failure returns nothing
    and sets error to a one-line message. */
std::optional<RenderOptions> parseRenderOptions (const juce::StringArray& args, juce::String& error);

/** The text --help prints. */
juce::String renderUsage();

#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** What the command line asks of kt40-render. */
struct RenderOptions
{
    juce::String inputPath, outputPath, plotPath;
    bool demo = false;
    bool help = false;
    bool listPresets = false;
    /** A preset name or a .kt40comp path; the explicit options below override its values. */
    juce::String preset;

    std::optional<float> inputGainDb, makeupDb, thresholdDb, thdPercent;
    std::optional<bool> limitMode;
    bool bypass = false;
    /** Render a file that stops before its announced end, as far as it goes. */
    bool acceptCutOff = false;
    int blockSize = 512;
};

/** Parses the arguments after the program name. On failure returns nothing
    and sets error to a one-line message. */
std::optional<RenderOptions> parseRenderOptions (const juce::StringArray& args, juce::String& error);

/** The text --help prints. */
juce::String renderUsage();

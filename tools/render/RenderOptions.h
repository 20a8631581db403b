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

/** The largest --block. */
constexpr int maxBlockSize = 10000000;

/** A plain decimal number that fills the text ("-24", "1.5", "2e-3"), finite; nothing
    for anything else: hexadecimal, "inf", "nan", spaces or trailing characters. */
std::optional<double> parseDecimal (const juce::String& text);

/** Decimal digits only, at most largest; nothing for anything else. */
std::optional<juce::int64> parseWholeNumber (const juce::String& text, juce::int64 largest);

/** Parses the arguments after the program name. On failure returns nothing
    and sets error to a one-line message. */
std::optional<RenderOptions> parseRenderOptions (const juce::StringArray& args, juce::String& error);

/** The text --help prints. */
juce::String renderUsage();

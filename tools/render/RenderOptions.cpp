/*
 * Turns the command line into a RenderOptions, checking the form and range of values as text and
 * numbers, without opening a file or loading a preset. parseRenderOptions walks the arguments
 * once, left to right: numbers go through parseDecimal or parseWholeNumber, picture paths through
 * pngPathProblem, and the plain numeric settings through the rangedOptions table. Arguments that
 * are not options are collected and only counted and assigned after the walk, when it is known
 * whether --demo or --datasheet was given. The first problem ends the parse with error set and no
 * result. Order matters for parameter settings, which belong to the last --at before them.
 */
#include "RenderOptions.h"

#include <cmath>
#include <cstdlib>

namespace
{
    bool isDigit (char c) { return c >= '0' && c <= '9'; }

    /** A file path the user means as a file: a name after the last separator. */
    bool endsInSeparator (const juce::String& path)
    {
        // '/' counts on every platform, besides the native separator, so "out/" is caught wherever
        // the tool runs.
        return path.endsWithChar ('/') || path.endsWithChar (juce::File::getSeparatorChar());
    }

    /** Why a .png path we write does not do, or nothing. */
    std::optional<juce::String> pngPathProblem (const juce::String& path)
    {
        if (path.isEmpty())
            return juce::String ("needs a FILE.png");
        if (endsInSeparator (path))
            return "'" + path + "' names a folder (it ends with '/'), not a file";
        // The second test refuses a path such as "plots/.png", whose whole file name is the
        // extension. The unchecked factory is used because the path may be relative, which
        // juce::File's ordinary constructor asserts against.
        if (! path.endsWithIgnoreCase (".png") || juce::File::createFileWithoutCheckingPath (path).getFileName().equalsIgnoreCase (".png"))
            return "writes a PNG picture: its name must end with .png, not '" + path + "'";
        return {};
    }
}

std::optional<double> parseDecimal (const juce::String& text)
{
    // Only [+-]digits[.digits][e[+-]digits]: strtod would also take hexadecimal,
    // "inf", "nan" and leading spaces.
    const auto s = text.toStdString();
    // digits counts those on both sides of the point together, so ".5" and "5." pass while "." and
    // "-" do not.
    size_t i = 0, digits = 0;
    auto skipDigits = [&]
    {
        // Returns how many digits were passed, so that the caller can tell an absent run from a
        // present one; i is left on the first character that is not a digit.
        const auto from = i;
        while (i < s.size() && isDigit (s[i]))
            ++i;
        return i - from;
    };

    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    digits += skipDigits();
    if (i < s.size() && s[i] == '.')
    {
        ++i;
        digits += skipDigits();
    }
    if (digits == 0)
        return {};
    // Once an 'e' is seen, at least one digit must follow it: "2e-3" passes, "2e" and "2e-" fail.
    // These digits are not added to the count above, so "e5" has already been refused.
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E'))
    {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            ++i;
        if (skipDigits() == 0)
            return {};
    }
    // Anything left over, such as the "dB" in "3dB", refuses the whole text; strtod alone would
    // stop there and return 3.
    if (i != s.size())
        return {};

    // The C locale's decimal point: JUCE never changes the locale.
    const auto v = std::strtod (s.c_str(), nullptr);
    // The grammar above still lets through a number too large for a double: "1e999" comes back
    // from strtod as infinity and is refused here.
    if (! std::isfinite (v))
        return {};
    return v;
}

std::optional<juce::int64> parseWholeNumber (const juce::String& text, juce::int64 largest)
{
    const auto s = text.toStdString();
    // Eighteen digits stay below 10^18, well inside a 64-bit integer, so the loop below cannot
    // overflow before the comparison with largest. Leading zeros count towards the eighteen. A
    // sign is refused as a non-digit.
    if (s.empty() || s.size() > 18)
        return {};

    juce::int64 v = 0;
    for (auto c : s)
    {
        if (! isDigit (c))
            return {};
        v = v * 10 + (c - '0');
    }

    if (v > largest)
        return {};
    return v;
}

namespace
{
    // One numeric option: its spelling, its inclusive limits and, as a pointer to member, the
    // setting it fills. The pointer names a field and no object, so the same row serves the
    // starting settings and those of any --at.
    struct RangedOption
    {
        const char* name;
        double low, high;
        std::optional<float> ParameterSettings::* field;
    };

    // A new numeric setting needs a row here, its field in ParameterSettings, a line in
    // renderUsage and its transfer to the processor in applyRenderOptions.
    const RangedOption rangedOptions[] = {
        { "--input-gain", -24.0, 24.0,  &ParameterSettings::inputGainDb },
        { "--makeup",       0.0, 24.0,  &ParameterSettings::makeupDb },
        { "--threshold",  -24.0,  0.0,  &ParameterSettings::thresholdDb },
        { "--thd",          0.0, 100.0, &ParameterSettings::thdPercent },
    };
}

juce::String renderUsage()
{
    // The ranges and defaults in this text are typed by hand, so a change to rangedOptions,
    // maxBlockSize or the default blockSize has to be repeated here.
    return "Usage: kt40-render [options] INPUT OUTPUT\n"
           "       kt40-render [options] --demo OUTPUT\n"
           "       kt40-render [options] --datasheet FILE.png\n"
           "\n"
           "Runs the Quillon KT-40 Compressor over a WAV, AIFF, FLAC or Ogg Vorbis file\n"
           "(mono or stereo) and writes OUTPUT, aligned with the input sample for sample:\n"
           "a 32-bit float WAV for OUTPUT.wav, a 24-bit FLAC for OUTPUT.flac.\n"
           "\n"
           "Options:\n"
           "  --demo               render the built-in 20 s demo mix instead of a file\n"
           "  --preset NAME        start from a factory or user preset, or a FILE.kt40comp;\n"
           "                       the options below override its values\n"
           "  --list-presets       print the available preset names, one a line (a control\n"
           "                       character or a byte that is not UTF-8 shows as \\xHH,\n"
           "                       a backslash as \\\\); --preset takes a name as shown\n"
           "  --input-gain DB      input gain, -24 to 24 (default 0)\n"
           "  --makeup DB          make-up gain, 0 to 24 (default 0)\n"
           "  --threshold DB       threshold, 0 down to -24 (default 0)\n"
           "  --thd PERCENT        total harmonic distortion, 0 to 100 (default 0)\n"
           "  --mode MODE          compress or limit (default compress)\n"
           "  --bypass             switch the plug-in's Bypass on\n"
           "  --at SECONDS         the settings after it (the six above) take effect\n"
           "                       that far into the input, to the sample; repeatable;\n"
           "                       a time at or after the input's end changes nothing\n"
           "  --block N            samples per processing block, 1 to 10000000 (default 512)\n"
           "  --plot FILE.png      also draw levels, gain reduction and the transfer curve\n"
           "  --datasheet FILE.png measure the settings on generated signals instead of\n"
           "                       rendering: static curve, attack and release at 44.1,\n"
           "                       48 and 96 kHz, frequency response (5 Hz to 23.9 kHz),\n"
           "                       THD+N against level and a spectrum,\n"
           "                       aliasing of a 1 to 20 kHz sweep with THD 100 %,\n"
           "                       latency and null; the numbers go to FILE.json\n"
           "                       beside the picture\n"
           "  --accept-cut-off     render an input that stops before its announced end\n"
           "                       (a cut-off download) as far as it goes\n"
           "  --help               show this text\n"
           "\n"
           "Numbers are plain decimals (-24, 1.5, 2e-3). OUTPUT, the plot and the datasheet\n"
           "are written into a hidden file beside them that replaces them only when all\n"
           "went well; an existing file keeps its permissions, a link is written through.\n";
}

std::optional<RenderOptions> parseRenderOptions (const juce::StringArray& args, juce::String& error)
{
    RenderOptions options;
    juce::StringArray positional;
    // Where parameter settings go: the start, or the last --at.
    auto settings = [&options]() -> ParameterSettings&
    {
        // The target is looked up afresh at each call, because push_back may move the elements of
        // changes and a kept reference would dangle. For "--thd 5 --at 2 --thd 50", 5 lands in
        // options itself and 50 in changes[0].settings.
        return options.changes.empty() ? static_cast<ParameterSettings&> (options) : options.changes.back().settings;
    };

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];

        auto takeValue = [&]() -> std::optional<juce::String>
        {
            // Advances i past the value, so the main loop does not see it as an argument of its
            // own. The value is taken whatever it looks like, which is what lets "--threshold -12"
            // work despite the leading minus.
            if (i + 1 >= args.size())
            {
                error = arg + " needs a value";
                return {};
            }
            return args[++i];
        };

        if (arg == "--help" || arg == "-h")
        {
            // Returns at once: arguments after --help are not examined, though a mistake before it
            // has already been reported.
            options.help = true;
            return options;
        }

        if (arg == "--demo")         { options.demo = true; continue; }
        if (arg == "--list-presets") { options.listPresets = true; continue; }

        if (arg == "--preset")
        {
            const auto value = takeValue();
            if (! value) return {};
            // An empty preset string is how RenderOptions says that none was given, so an empty
            // value would otherwise be ignored silently by configureProcessor.
            if (value->isEmpty())
            {
                error = "--preset needs a name or a .kt40comp file";
                return {};
            }
            options.preset = *value;
            continue;
        }

        // The flag can only be switched on: there is no option to clear it, so a bypass set at the
        // start or by an earlier --at stays for the rest of the run.
        if (arg == "--bypass")     { settings().bypass = true; continue; }
        if (arg == "--accept-cut-off") { options.acceptCutOff = true; continue; }

        if (arg == "--mode")
        {
            const auto value = takeValue();
            if (! value) return {};
            if (*value != "compress" && *value != "limit")
            {
                error = "--mode must be compress or limit, not '" + *value + "'";
                return {};
            }
            // An explicit "compress" stores false and does not leave the optional unset, so it can
            // override a preset that chose limit.
            settings().limitMode = (*value == "limit");
            continue;
        }

        if (arg == "--plot")
        {
            const auto value = takeValue();
            if (! value) return {};
            if (const auto problem = pngPathProblem (*value))
            {
                error = "--plot " + *problem;
                return {};
            }
            options.plotPath = *value;
            continue;
        }

        if (arg == "--datasheet")
        {
            const auto value = takeValue();
            if (! value) return {};
            // The numbers go beside it as .json: a .json name would have them overwrite the picture.
            if (const auto problem = pngPathProblem (*value))
            {
                error = "--datasheet " + *problem;
                return {};
            }
            options.datasheetPath = *value;
            continue;
        }

        if (arg == "--block")
        {
            const auto value = takeValue();
            if (! value) return {};
            // The upper bound is an int, so the narrowing below keeps the value. parseWholeNumber
            // accepts 0, hence the separate lower check: a block of no samples would not advance
            // the render loop.
            const auto n = parseWholeNumber (*value, maxBlockSize);
            if (! n || *n < 1)
            {
                error = "--block must be a whole number of samples from 1 to " + juce::String (maxBlockSize) + ", not '" + *value + "'";
                return {};
            }
            options.blockSize = (int) *n;
            continue;
        }

        if (arg == "--at")
        {
            const auto value = takeValue();
            if (! value) return {};
            const auto seconds = parseDecimal (*value);
            const auto last = options.changes.empty() ? 0.0 : options.changes.back().seconds;
            // Before the first --at the limit is 0, which rules out negative times. Equal times
            // are allowed and both entries are kept, in the order given. This check is what keeps
            // changes sorted, and renderThroughProcessor walks them relying on that.
            if (! seconds || *seconds < last)
            {
                error = "--at must be a time in seconds, from 0 and not before the previous --at, not '" + *value + "'";
                return {};
            }
            // The new entry starts with nothing set and becomes the target of settings(), so the
            // parameter options that follow fill it.
            options.changes.push_back ({ *seconds, {} });
            continue;
        }

        const auto ranged = std::find_if (std::begin (rangedOptions), std::end (rangedOptions),
                                          [&] (const RangedOption& o) { return arg == o.name; });
        if (ranged != std::end (rangedOptions))
        {
            const auto value = takeValue();
            if (! value) return {};
            const auto n = parseDecimal (*value);
            // The range is checked on the double, before narrowing to float, and both ends are
            // allowed: --threshold takes -24 and 0 but not 0.1.
            if (! n || *n < ranged->low || *n > ranged->high)
            {
                error = arg + " must be a number from " + juce::String (ranged->low) + " to "
                        + juce::String (ranged->high) + ", not '" + *value + "'";
                return {};
            }
            settings().*(ranged->field) = (float) *n;
            continue;
        }

        // A lone "-" passes as a positional argument. A file whose name starts with a dash has to
        // be written with a path in front, as "./-take.wav".
        if (arg.startsWith ("-") && arg != "-")
        {
            error = "unknown option '" + arg + "' (see --help)";
            return {};
        }

        positional.add (arg);
    }

    if (options.datasheetPath.isNotEmpty())
    {
        // It measures generated signals under fixed settings: nothing to read, write or change over time.
        if (! positional.isEmpty() || options.demo || options.plotPath.isNotEmpty() || ! options.changes.empty())
        {
            error = "--datasheet takes no INPUT, OUTPUT, --demo, --plot or --at (see --help)";
            return {};
        }
        return options;
    }

    // With positional arguments present the flag stays set but parsing goes on, so the usual count
    // of INPUT and OUTPUT still applies.
    if (options.listPresets && positional.isEmpty())
        return options;

    const auto wanted = options.demo ? 1 : 2;
    if (positional.size() != wanted)
    {
        error = options.demo ? "--demo takes one OUTPUT (see --help)"
                             : "expected INPUT and OUTPUT (see --help)";
        return {};
    }

    if (! options.demo)
        options.inputPath = positional[0];

    // OUTPUT is the last positional argument: index 0 with --demo, index 1 after an INPUT.
    options.outputPath = positional[wanted - 1];
    if (endsInSeparator (options.outputPath))
    {
        error = "OUTPUT '" + options.outputPath + "' names a folder (it ends with '/'), not a file";
        return {};
    }
    return options;
}

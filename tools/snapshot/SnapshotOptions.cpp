/*
 * Splits the command line in two: the picture's own options are read here, and everything else
 * goes in its original order to parseRenderOptions, whose result is stored inside ours. The
 * renderer's parser runs last, so a bad scale or duration is reported before any mistake in the
 * other arguments.
 */
#include "SnapshotOptions.h"

#include <cmath>

juce::String snapshotUsage()
{
    // The limits and defaults are typed by hand, so a change to the checks below or to
    // SnapshotOptions needs one here too.
    return "Usage: kt40-snapshot [options] INPUT OUTPUT.png\n"
           "       kt40-snapshot [options] --demo OUTPUT.png\n"
           "\n"
           "Plays an audio file (WAV, AIFF, FLAC or Ogg Vorbis) or the built-in demo\n"
           "mix through the Quillon KT-40 Compressor with its editor open, then paints\n"
           "the editor into a PNG, meters included.\n"
           "\n"
           "Options:\n"
           "  --scale S            the editor's scale, 1/3 to 1 (default 1: 1600 x 665)\n"
           "  --seconds T          play only the first T seconds (0 leaves the meters empty)\n"
           "  --demo, --preset, --input-gain, --makeup, --threshold, --thd, --mode,\n"
           "  --bypass, --block,\n"
           "  --accept-cut-off     as for kt40-render (see kt40-render --help)\n"
           "  --help               show this text\n";
}

std::optional<SnapshotOptions> parseSnapshotOptions (const juce::StringArray& args, juce::String& error)
{
    SnapshotOptions options;
    juce::StringArray rest;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        const auto isScale = arg == "--scale";
        // With "--demo --scale 0.5 out.png", rest ends up as "--demo out.png".
        if (! isScale && arg != "--seconds")
        {
            rest.add (arg);
            continue;
        }

        if (i + 1 >= args.size())
        {
            error = arg + " needs a value";
            return {};
        }

        // Advancing i here consumes the value, so the loop doesn't pass it on to rest.
        const auto text = args[++i].trim();
        const auto value = text.getDoubleValue();
        // getDoubleValue gives 0 for text that holds no number, so the characters are checked as
        // well. This also turns away signs and exponents, such as "-1" and "1e3".
        const auto isNumber = text.isNotEmpty() && text.containsOnly ("0123456789.") && std::isfinite (value);

        if (isScale)
        {
            if (! isNumber || value < 1.0 / 3.0 - 1.0e-9 || value > 1.0)
            {
                error = "--scale must be a number from 0.333 to 1, not '" + text + "'";
                return {};
            }
            options.scale = value;
        }
        else
        {
            if (! isNumber)
            {
                error = "--seconds must be a number of seconds from 0 up, not '" + text + "'";
                return {};
            }
            // Zero is stored as a real value, distinct from an unset option, which plays
            // everything.
            options.seconds = value;
        }
    }

    const auto render = parseRenderOptions (rest, error);
    if (! render)
    {
        // The renderer's messages may name its own kind of output file.
        error = error.replace ("OUTPUT.wav", "OUTPUT.png");
        return {};
    }

    options.render = *render;
    return options;
}

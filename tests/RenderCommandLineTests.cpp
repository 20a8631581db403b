/*
 * Checks the parts of the render tool that work on text alone: reading numbers and options,
 * showing preset names and building temporary file names. No audio is rendered. The tests are
 * mostly tables of inputs with the expected result, where a refused input comes back as an empty
 * optional.
 */
#include "tools/render/PresetSelection.h"
#include "tools/render/RenderOptions.h"
#include "tools/render/TempOutputFile.h"

#include <gtest/gtest.h>

#include <set>

// Digits may be missing on one side of the point but not on both: ".5" and "5." are read, "." is
// not.
TEST (RenderCommandLine, NumbersArePlainDecimalAndFinite)
{
    const std::pair<const char*, double> accepted[] = {
        { "-24", -24.0 }, { "1.5", 1.5 }, { ".5", 0.5 }, { "5.", 5.0 }, { "+3", 3.0 },
        { "2e-3", 0.002 }, { "1E3", 1000.0 }, { "1e15", 1.0e15 }, { "-0", 0.0 },
    };
    for (const auto& [text, value] : accepted)
    {
        const auto n = parseDecimal (text);
        ASSERT_TRUE (n.has_value()) << text;
        EXPECT_EQ (*n, value) << text;
    }

    // The whole text must be a number, so blanks, units and a half-written exponent are refused.
    // "1e400" is well formed but too large for a double, and is refused instead of becoming
    // infinity.
    for (const auto* text : { "", " 1", "1 ", "0x10", "-0x10", "0x1p3", "inf", "-inf", "nan", "infinity", "1e", "1e+",
                              "e5", ".", "+", "--1", "1.2.3", "1,5", "2s", "1e400", "-1e400", "\xef\xbc\x91" })
        EXPECT_FALSE (parseDecimal (juce::String::fromUTF8 (text)).has_value()) << text;
}

// The second argument is the largest value allowed, itself included: 1000 passes, 1001 does not.
// Even a plus sign is refused here, unlike in parseDecimal, and a number too long for an integer
// does not wrap round into the range.
TEST (RenderCommandLine, WholeNumbersAreDigitsOnly)
{
    EXPECT_EQ (parseWholeNumber ("512", 1000), 512);
    EXPECT_EQ (parseWholeNumber ("1000", 1000), 1000);
    for (const auto* text : { "", "0x200", "5e2", "512.0", "+5", "-1", " 5", "1001", "99999999999999999999" })
        EXPECT_FALSE (parseWholeNumber (text, 1000).has_value()) << text;
}

// Each refusal must come with an error that is not empty and fits on one line.
TEST (RenderCommandLine, RefusesPathsAndNamesItCannotWriteAsMeant)
{
    const std::vector<juce::StringArray> refused = {
        { "in.wav", "out.wav/" },
        { "--demo", "out.wav/" },
        { "--plot", "", "in.wav", "out.wav" },
        { "--plot", "p.jpg", "in.wav", "out.wav" },
        { "--plot", "sub/", "in.wav", "out.wav" },
        { "--datasheet", "x.json" },
        { "--datasheet", "dir/.png" },
        { "--threshold", "-0x10", "in.wav", "out.wav" },
        { "--block", "0x200", "in.wav", "out.wav" },
        { "--at", "nan", "in.wav", "out.wav" },
    };
    for (const auto& args : refused)
    {
        juce::String error;
        EXPECT_FALSE (parseRenderOptions (args, error).has_value()) << args.joinIntoString (" ");
        EXPECT_TRUE (error.isNotEmpty() && ! error.containsChar ('\n')) << error;
    }

    juce::String error;
    // The counterpart to the refusals: the extension is accepted in capitals, and a time is kept
    // however large it is, as long as it is finite.
    const auto options = parseRenderOptions ({ "--plot", "P.PNG", "--at", "1e300", "in.wav", "out.wav" }, error);
    ASSERT_TRUE (options.has_value()) << error;
    EXPECT_EQ (options->changes.front().seconds, 1.0e300);
}

// A real line feed is shown as \x0a, while a name that spells out those four characters gets its
// backslash doubled. Without the doubling both would look the same. Bytes that are not valid UTF-8
// are shown one by one.
TEST (RenderCommandLine, PresetNamesShowOnOneLineAndNeverTwoAlike)
{
    const std::pair<std::string, const char*> cases[] = {
        { "Soft", "Soft" },
        { "Caf\xc3\xa9 \xe2\x98\x95", "Caf\xc3\xa9 \xe2\x98\x95" },   // UTF-8 stays as it is
        { "Two\nLines", "Two\\x0aLines" },
        { "Tab\tand\x7f", "Tab\\x09and\\x7f" },
        { "Back\\slash", "Back\\\\slash" },
        { "Back\\x0aslash", "Back\\\\x0aslash" },
        { "\xe9t\xe9", "\\xe9t\\xe9" },                              // Latin-1
        { "\xc0\xaf", "\\xc0\\xaf" },                                // an overlong '/'
        { "\xed\xa0\x80", "\\xed\\xa0\\x80" },                       // a surrogate
        { "cut \xe2\x98", "cut \\xe2\\x98" },                         // a sequence cut short
        { "\xc2\x85 \xe2\x80\xa8 \xe2\x80\xae", "\\u0085 \\u2028 \\u202e" },
    };

    std::set<juce::String> shown;
    for (const auto& [bytes, expected] : cases)
    {
        EXPECT_EQ (shownPresetName (bytes), juce::String::fromUTF8 (expected)) << bytes;
        shown.insert (shownPresetName (bytes));
    }
    // A set drops duplicates, so an equal count proves that no two names are shown alike.
    EXPECT_EQ (shown.size(), std::size (cases));
}

// The number is padded to 16 hexadecimal digits, which gives the ending a fixed length.
TEST (RenderCommandLine, PartFileNamesFitTheFileSystem)
{
    EXPECT_EQ (partFileName ("out.wav", 255, 0xff), ".out.wav.part-00000000000000ff");

    // The leading dot takes 1 byte and the ending 22, which leaves 232 of 255 for the name. So 232
    // is the longest that fits whole and 233 the first that is cut.
    for (size_t length : { 1u, 200u, 232u, 233u, 254u, 255u })
    {
        const auto name = partFileName (std::string (length, 'n'), 255, ~0ull);
        EXPECT_LE (name.size(), 255u) << length;
        EXPECT_EQ (name.rfind (".part-ffffffffffffffff"), name.size() - 22) << length;
        EXPECT_EQ (name.substr (0, 2), ".n") << length;
    }

    // Cut between characters, never inside one.
    std::string accents;
    // These 127 characters take 254 bytes, more than the 232 available, so the name has to be cut.
    for (int i = 0; i < 127; ++i)
        accents += "\xc3\xa9";
    const auto name = partFileName (accents, 255, 1);
    EXPECT_LE (name.size(), 255u);
    EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (name.c_str(), (int) name.size()));
    EXPECT_EQ (name.size() % 2, 1u); // "." and whole two-byte characters, then ".part-" and 16 digits
}

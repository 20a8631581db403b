/*
 * Runs describeEffect against a RecordingCollection and compares what was recorded with the names,
 * codes and stem-format pairs the product must publish. A FormatHost decides which formats count
 * as supported, so the tests vary the host and look at which components remain. Plug-in IDs are
 * also derived straight from a processor, which covers pairs that are not registered. The last two
 * tests take the failure path, where nothing may be recorded, and the success path through the
 * recorded factory to a live instance.
 */
#include "FakeHost.h"
#include "plugin/aax/FourCharCode.h"
#include "plugin/aax/ProcessorFactory.h"
#include "plugin/aax/RecordingCollection.h"
#include "plugin/aax/ResultCodes.h"

#include <gtest/gtest.h>

using namespace aax_testing;

namespace
{
    std::set<StemFormat> everyFormat() { return { StemFormats::all.begin(), StemFormats::all.end() }; }

    // Lists the properties in recording order, since the vectors are compared element by element.
    // One format fills both 51 and 52, so this fits only components whose input and output formats
    // match.
    std::vector<std::pair<std::uint32_t, std::int32_t>> expectedProperties (StemFormat format, const char* native, const char* audioSuite)
    {
        return { { 11, (std::int32_t) fourCharCode ("Quil") },
                 { 12, (std::int32_t) fourCharCode ("Kvtr") },
                 { 60, 1 },
                 { 51, (std::int32_t) format },
                 { 52, (std::int32_t) format },
                 { 13, (std::int32_t) fourCharCode (native) },
                 { 14, (std::int32_t) fourCharCode (audioSuite) },
                 { 304, 1 } };
    }
}

TEST (AaxDescription, OnlyMonoAndStereoSurviveAcrossAllFormatPairs)
{
    const FormatHost host (everyFormat());
    RecordingCollection collection (&host);

    ASSERT_EQ (describeEffect (collection), Result::success);
    // Calling front() on an empty list is undefined, so a wrong count has to end the test here.
    ASSERT_EQ (collection.effects.size(), 1u);
    const auto& [identifier, effect] = collection.effects.front();

    EXPECT_EQ (identifier, "com.QuillonAudio.QuillonKT40Compressor");
    EXPECT_EQ (effect->names, std::vector<std::string> { "Quillon KT-40 Compressor" });
    EXPECT_EQ (effect->category, 0x2002u);
    EXPECT_EQ (effect->numMeters, 0);
    EXPECT_TRUE (effect->createParameters != nullptr);
    EXPECT_EQ (collection.manufacturerName, "Quillon Audio");
    EXPECT_EQ (collection.packageNames, (std::vector<std::string> { "Quillon KT-40 Compressor", "Quillon KT-40 Compressor" }));
    EXPECT_EQ (collection.packageVersion, 0x10300u);

    // The number repeats the format as a literal, so a changed constant in StemFormats is caught
    // even where the other checks would follow it.
    struct Survivor { StemFormat format; std::uint32_t number; const char* native; const char* audioSuite; };
    const Survivor survivors[] { { StemFormats::mono, 0x00000001, "jcbb", "jybb" },
                                 { StemFormats::stereo, 0x00010002, "jccc", "jycc" } };

    for (auto in : StemFormats::all)
    {
        for (auto out : StemFormats::all)
        {
            const auto* component = effect->findComponent (in, out);
            // Stays null for each pair the product must refuse, which makes null the expected
            // lookup result too.
            const Survivor* expected = nullptr;

            for (const auto& s : survivors)
                if (in == s.format && out == s.format)
                    expected = &s;

            SCOPED_TRACE (testing::Message() << std::hex << in << " -> " << out);
            // Both must be null or both set. As an ASSERT it also keeps a missing component from
            // being dereferenced below.
            ASSERT_EQ (component != nullptr, expected != nullptr);

            if (expected != nullptr)
            {
                EXPECT_EQ (in, expected->number);
                EXPECT_EQ (component->properties.entries, expectedProperties (in, expected->native, expected->audioSuite));
                EXPECT_TRUE (component->hasProcessCallback);
            }
        }
    }

    // Looking up pairs cannot reveal a component registered twice or under a format outside
    // StemFormats::all; the total can.
    EXPECT_EQ (effect->components.size(), 2u);
}

// The IDs hosts store in projects, for pairs the product refuses too: the
// derivation must see each format as the channel layout it names.
TEST (AaxDescription, PluginIdsFollowTheDefaultDerivation)
{
    using namespace StemFormats;
    // An ID reads as jc for native or jy for AudioSuite, then one letter for the input and one for
    // the output. Mono is b and stereo is c, so mono into stereo gives jcbc and jybc. Between them
    // the rows use each letter from b to s.
    const struct { StemFormat in, out; const char* native; const char* audioSuite; } cases[] {
        { mono,                  mono,                   "jcbb", "jybb" },
        { stereo,                stereo,                 "jccc", "jycc" },
        { mono,                  stereo,                 "jcbc", "jybc" },
        { lcr,                   lcrs,                   "jcde", "jyde" },
        { quad,                  fivePointZero,          "jcfg", "jyfg" },
        { fivePointOne,          sixPointZero,           "jchi", "jyhi" },
        { sixPointOne,           sevenPointZeroDts,      "jcjk", "jyjk" },
        { sevenPointOneDts,      sevenPointZeroSdds,     "jclm", "jylm" },
        { sevenPointOneSdds,     sevenPointZeroPointTwo, "jcno", "jyno" },
        { sevenPointOnePointTwo, ambisonicsFirstOrder,   "jcpq", "jypq" },
        { ambisonicsSecondOrder, ambisonicsThirdOrder,   "jcrs", "jyrs" },
    };

    const auto processor = createProcessor();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.native);
        const auto in = channelSetFor (c.in), out = channelSetFor (c.out);
        // A layout with the wrong channel count could still yield some ID, so its size is checked
        // separately.
        EXPECT_EQ (in.size(), stemChannelCount (c.in));
        EXPECT_EQ (fourCharText ((std::uint32_t) processor->getAAXPluginIDForMainBusConfig (in, out, false)), c.native);
        EXPECT_EQ (fourCharText ((std::uint32_t) processor->getAAXPluginIDForMainBusConfig (in, out, true)), c.audioSuite);
    }
}

TEST (AaxDescription, HostFormatsLimitTheConfigurations)
{
    using namespace StemFormats;
    // These live outside the loop because the cases hold their addresses.
    const FormatHost monoAndStereo ({ mono, stereo }), stereoOnly ({ stereo }), surroundOnly ({ fivePointOne, quad });

    // With a null host both configurations stay, as if it had accepted them. With surround only,
    // the description still succeeds and still registers its effect, just without components.
    const struct { const char* what; const HostDescription* host; std::vector<std::pair<StemFormat, StemFormat>> expected; } cases[] {
        { "mono and stereo", &monoAndStereo, { { mono, mono }, { stereo, stereo } } },
        { "stereo only",     &stereoOnly,    { { stereo, stereo } } },
        { "surround only",   &surroundOnly,  {} },
        { "no answers",      nullptr,        { { mono, mono }, { stereo, stereo } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        RecordingCollection collection (c.host);
        ASSERT_EQ (describeEffect (collection), Result::success);

        std::vector<std::pair<StemFormat, StemFormat>> found;
        for (const auto& component : collection.effects.front().second->components)
            found.emplace_back (component.input, component.output);

        // Order counts in this comparison: mono has to be registered before stereo.
        EXPECT_EQ (found, c.expected);
        // A host offering mono into stereo finds no such configuration.
        EXPECT_EQ (collection.effects.front().second->findComponent (mono, stereo), nullptr);
    }
}

TEST (AaxDescription, NoDescriptorFromTheHostEndsWithNullObject)
{
    // This host accepts every listed format, so format support cannot be the reason for the
    // failure below.
    const FormatHost host (everyFormat());
    RecordingCollection collection (&host, false);

    EXPECT_EQ (describeEffect (collection), Result::nullObject);
    EXPECT_EQ (Result::nullObject, -20004);
    // A failed description must leave the collection empty, not half filled.
    EXPECT_TRUE (collection.effects.empty());
    EXPECT_TRUE (collection.manufacturerName.empty());
    EXPECT_TRUE (collection.packageNames.empty());
    EXPECT_EQ (collection.packageVersion, 0u);
}

TEST (AaxDescription, TheDescribedFactoryMakesAWorkingInstance)
{
    RecordingCollection collection;
    ASSERT_EQ (describeEffect (collection), Result::success);

    // Declared before the instance so that it is destroyed after it; the instance reports to this
    // host.
    FakeHost host;
    auto instance = collection.effects.front().second->createParameters (host);
    ASSERT_NE (instance, nullptr);
    EXPECT_EQ (instance->effectInit(), Result::success);
    // Nine processor parameters plus the master bypass that is added behind them.
    EXPECT_EQ (instance->getParameters().size(), 10u);
}

/*
 * Drives the plug-in's two state chunks through a fake host and checks what is handed out, what is
 * refused and what a restore changes. One chunk carries the host's control values, the host bypass
 * among them; the other carries the processor's own saved bytes. A read asks for the size first
 * and the data second, and the plug-in chunk insists on that order and on the same thread.
 * Restores are judged by comparing saved bytes before and after, and by the values the fake host
 * received.
 */
#include "FakeHost.h"
#include "plugin/aax/FourCharCode.h"
#include "plugin/aax/ResultCodes.h"
#include "product/KT40AudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using namespace aax_testing;

namespace
{
    constexpr auto controls = fourCharCode ("elck");
    constexpr auto plugin = fourCharCode ("juce");

    // The cast is to a reference, so an effect holding another processor type throws std::bad_cast
    // here and no null pointer is passed on.
    KT40AudioProcessor& productOf (Instance& i) { return dynamic_cast<KT40AudioProcessor&> (i.effect.getProcessor()); }

    // Copies the bytes out because the block dies on return. The tests use the result as a
    // fingerprint: equal vectors mean the processor would save the same data.
    std::vector<std::uint8_t> savedState (juce::AudioProcessor& p)
    {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        const auto* bytes = static_cast<const std::uint8_t*> (block.getData());
        return { bytes, bytes + block.getSize() };
    }

    // Takes the size and then the data, the order the plug-in chunk requires, and checks that the
    // two agree. EXPECT is used because the ASSERT macros return without a value, which does not
    // compile in a function returning a Chunk.
    Chunk take (StateChunks& chunks, std::uint32_t type)
    {
        std::uint32_t size = 0;
        Chunk chunk;
        EXPECT_EQ (chunks.getChunkSize (type, size), Result::success);
        EXPECT_EQ (chunks.getChunk (type, chunk), Result::success);
        EXPECT_EQ (chunk.data.size(), size);
        return chunk;
    }
}

TEST (AaxChunks, TwoChunksByIndex)
{
    Instance instance;
    auto& chunks = instance.effect.getChunks();

    std::int32_t count = 0;
    EXPECT_EQ (chunks.getNumberOfChunks (count), Result::success);
    EXPECT_EQ (count, 2);

    // The second type is written as a number to pin the letter order: 6A, 75, 63, 65 are j, u, c,
    // e, with the first letter in the highest byte.
    const struct { std::int32_t index; std::int32_t result; std::uint32_t type; } cases[] {
        { 0, Result::success, fourCharCode ("elck") },
        { 1, Result::success, 0x6A756365 },
        { 2, Result::invalidChunkIndex, 0 },
        { -1, Result::invalidChunkIndex, 0 },
    };

    for (const auto& c : cases)
    {
        std::uint32_t type = 0;
        EXPECT_EQ (chunks.getChunkIdFromIndex (c.index, type), c.result) << c.index;
        EXPECT_EQ (type, c.type) << c.index;
    }

    // Pins the numbers behind the names; the table above would still pass if a constant changed
    // its value.
    EXPECT_EQ (Result::invalidChunkIndex, -20006);
    EXPECT_EQ (Result::invalidChunkId, -20007);
}

TEST (AaxChunks, UnknownTypesAndEarlyDataRequestsAreRefused)
{
    Instance instance;
    auto& chunks = instance.effect.getChunks();
    const auto before = savedState (instance.effect.getProcessor());

    // Types are matched exactly, so JUCE in capitals is as unknown as abcd.
    for (auto type : { fourCharCode ("abcd"), fourCharCode ("JUCE"), 0u })
    {
        std::uint32_t size = 0;
        Chunk chunk;
        // The data is not empty, so setChunk has to refuse because of the type.
        chunk.data = { 1, 2, 3 };
        EXPECT_EQ (chunks.getChunkSize (type, size), Result::invalidChunkId);
        EXPECT_EQ (chunks.getChunk (type, chunk), Result::invalidChunkId);
        EXPECT_EQ (chunks.setChunk (type, chunk), Result::invalidChunkId);
    }

    // The plug-in chunk's data before its size: 20700 and nothing handed out.
    Chunk early;
    EXPECT_EQ (chunks.getChunk (plugin, early), 20700);
    EXPECT_TRUE (early.data.empty());

    // The data is handed out once, on the thread that took the size.
    std::uint32_t size = 0;
    ASSERT_EQ (chunks.getChunkSize (plugin, size), Result::success);
    std::int32_t otherThread = 0;
    // The thread is joined before its result is read, so there is no race on otherThread. Its
    // refusal must not use up the size taken above: the next request, from this thread, still
    // succeeds.
    std::thread ([&] { Chunk c; otherThread = chunks.getChunk (plugin, c); }).join();
    EXPECT_EQ (otherThread, Result::chunkSizeNotTaken);

    Chunk chunk;
    EXPECT_EQ (chunks.getChunk (plugin, chunk), Result::success);
    EXPECT_EQ (chunk.type, plugin);
    EXPECT_EQ (chunk.data, before);
    // The successful request used up the size, so a repeat needs a new getChunkSize first.
    EXPECT_EQ (chunks.getChunk (plugin, chunk), Result::chunkSizeNotTaken);

    EXPECT_EQ (savedState (instance.effect.getProcessor()), before);
}

TEST (AaxChunks, ControlsChunkCarriesEveryHostValue)
{
    Instance source, target;
    source.effect.updateParameterNormalizedValue ("2", 0.4);
    source.effect.updateParameterNormalizedValue ("4", 0.9);
    source.effect.updateParameterNormalizedValue ("MasterBypassID", 1.0);

    const auto chunk = take (source.effect.getChunks(), controls);
    EXPECT_EQ (chunk.name, "Complete Controls State");

    ASSERT_EQ (target.effect.getChunks().setChunk (controls, chunk), Result::success);

    // Compares the untouched parameters too, so a chunk that shifted values from one id to another
    // would show up.
    for (const auto& p : source.effect.getParameters())
    {
        double expected = 0.0, actual = 0.0;
        source.effect.getParameterNormalizedValue (p.id, expected);
        target.effect.getParameterNormalizedValue (p.id, actual);
        EXPECT_DOUBLE_EQ (actual, expected) << p.id;
    }

    // Reads the processor's own parameter, to show that the value went past the host-side list. It
    // is a float there, hence 0.9f.
    EXPECT_FLOAT_EQ (target.effect.getProcessor().getParameters()[4]->getValue(), 0.9f);
}

TEST (AaxChunks, DamagedControlsChunkChangesNothing)
{
    Instance source, target;
    // Moves the source away from 0.5, the value the target must keep. A chunk applied in part
    // would leave 1.0 in the target.
    source.effect.updateParameterNormalizedValue ("0", 1.0);
    const auto whole = take (source.effect.getChunks(), controls);

    // The cuts cover no data, less than the leading four-byte integer, the middle of the entries,
    // and a last value short by one byte.
    for (size_t length : { size_t (0), size_t (3), whole.data.size() / 2, whole.data.size() - 1 })
    {
        Chunk damaged = whole;
        damaged.data.resize (length);
        EXPECT_EQ (target.effect.getChunks().setChunk (controls, damaged), Result::invalidChunkData) << length;

        double value = 0.0;
        target.effect.getParameterNormalizedValue ("0", value);
        EXPECT_DOUBLE_EQ (value, 0.5) << length;
    }

    // A whole chunk whose values are not numbers sets nothing.
    for (auto bad : { std::nan (""), HUGE_VAL })
    {
        // Builds a chunk by hand with one entry: a four-byte count, the id with its closing zero
        // and an eight-byte double, 4 + 2 + 8 = 14 bytes.
        juce::MemoryOutputStream out;
        out.writeInt (1);
        out.writeString ("0");
        out.writeDouble (bad);
        Chunk chunk;
        chunk.data.assign (static_cast<const std::uint8_t*> (out.getData()),
                           static_cast<const std::uint8_t*> (out.getData()) + out.getDataSize());
        // The layout is intact, so the call succeeds; it is the value that is passed over.
        EXPECT_EQ (target.effect.getChunks().setChunk (controls, chunk), Result::success);

        double value = 0.0;
        target.effect.getParameterNormalizedValue ("0", value);
        EXPECT_DOUBLE_EQ (value, 0.5) << bad;
    }
}

// A restore hands the bytes to the processor and then gives the host every
// value, so a project saved afterwards holds the restored values.
TEST (AaxChunks, RestoringThePluginChunkLoadsTheStateAndTellsTheHost)
{
    Instance source, target;
    ASSERT_TRUE (productOf (source).state.loadFactoryPreset (0));
    source.effect.updateParameterNormalizedValue ("2", 0.3);
    const auto chunk = take (source.effect.getChunks(), plugin);
    EXPECT_EQ (chunk.data, savedState (source.effect.getProcessor()));

    // Cleared after the set-up, so that what is found later was sent by the restore.
    target.host.values.clear();
    target.effect.updateParameterNormalizedValue ("MasterBypassID", 1.0);
    ASSERT_EQ (target.effect.getChunks().setChunk (plugin, chunk), Result::success);

    EXPECT_EQ (savedState (target.effect.getProcessor()), chunk.data);

    for (int i = 0; i < 9; ++i)
    {
        const auto id = std::to_string (i);
        // Must stop the test on a missing id, since at() below would throw.
        ASSERT_EQ (target.host.values.count (id), 1u) << id;
        EXPECT_DOUBLE_EQ (target.host.values.at (id), source.effect.getProcessor().getParameters()[i]->getValue()) << id;
    }

    // The host bypass is the host's, not part of the state.
    EXPECT_EQ (target.host.values.count ("MasterBypassID"), 0u);
    double bypass = 0.0;
    target.effect.getParameterNormalizedValue ("MasterBypassID", bypass);
    EXPECT_EQ (bypass, 1.0);

    EXPECT_EQ (productOf (target).state.getPresetName(), productOf (source).state.getPresetName());
}

// Whatever the plug-in chunk holds, a damaged one leaves the state and the
// host's values as they were.
TEST (AaxChunks, DamagedPluginChunkKeepsTheState)
{
    // Wraps text as JUCE's binary XML: four marker bytes, the length with its lowest byte first,
    // the text and a closing zero. The length is passed separately so that a case can lie about
    // it: 0xfffffffb reads as -5 when signed.
    auto blob = [] (const std::string& text, std::uint32_t length)
    {
        std::vector<std::uint8_t> b { 'V', 'C', '2', '!' };
        for (int i = 0; i < 4; ++i)
            b.push_back ((std::uint8_t) (length >> (8 * i)));
        b.insert (b.end(), text.begin(), text.end());
        b.push_back (0);
        return b;
    };
    // A parser that calls itself for each level would go 40,000 calls deep here and could run out
    // of stack.
    auto deep = "<PluginState input=\"1.0\">" + juce::String::repeatedString ("<a>", 40000).toStdString()
              + juce::String::repeatedString ("</a>", 40000).toStdString() + "</PluginState>";
    // The entity's text contains the entity itself, so expanding it without a limit would not end.
    const std::string recursive = "<!DOCTYPE x [<!ENTITY e \"<a>&e;</a>\">]><PluginState input=\"1.0\">&e;</PluginState>";

    const std::pair<const char*, std::vector<std::uint8_t>> cases[] = {
        { "empty",                {} },
        { "not a blob",           { 'h', 'e', 'l', 'l', 'o' } },
        { "negative length",      blob ("<PluginState input=\"1.0\"/>", 0xfffffffb) },
        { "nested 40,000 levels", blob (deep, (std::uint32_t) deep.size()) },
        { "recursive entity",     blob (recursive, (std::uint32_t) recursive.size()) },
    };

    for (const auto& [what, data] : cases)
    {
        Instance instance;
        // 0.75 is neither the default 0.5 nor the 1.0 written in the blobs, so a reset and a
        // partial load would both be noticed.
        instance.effect.updateParameterNormalizedValue ("0", 0.75);
        const auto before = savedState (instance.effect.getProcessor());

        Chunk chunk;
        chunk.type = plugin;
        chunk.data = data;
        instance.effect.getChunks().setChunk (plugin, chunk);

        EXPECT_EQ (savedState (instance.effect.getProcessor()), before) << what;
        double value = 0.0;
        instance.effect.getParameterNormalizedValue ("0", value);
        EXPECT_DOUBLE_EQ (value, 0.75) << what;
    }
}

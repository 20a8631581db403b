/*
 * Reads XML into FileReference objects and checks which loads come out, and what is written back.
 * The tests use a subclass that only records its loadFile and loadTable calls, so no audio file
 * has to exist. A reference of kind file turns a stored path into a file inside a folder under the
 * product folder, or into an empty File when the path leads out. One of kind table carries its
 * samples inside the XML, in a child element that writeTo adds and readFrom decodes.
 */
#include "ProcessorHarness.h"
#include "ScopedUserRoot.h"

#include <gtest/gtest.h>

using quillon::FileReference;

namespace
{
    struct RecordingReference : FileReference
    {
        using FileReference::FileReference;

        void loadFile (const juce::File& file, bool underExpansions) override
        {
            files.add (file);
            flags.push_back (underExpansions);
        }

        // Copies the samples, so a test can compare them after readFrom has returned.
        void loadTable (const float* data, int size) override { tables.push_back ({ data, data + size }); }

        juce::Array<juce::File> files;
        std::vector<bool> flags;
        std::vector<std::vector<float>> tables;
    };

    std::unique_ptr<juce::XmlElement> rootWith (const juce::String& name, const juce::String& path)
    {
        auto xml = std::make_unique<juce::XmlElement> ("PluginState");
        xml->setAttribute (name, path);
        return xml;
    }
}

TEST (FileReference, ResolvesInsideTheChosenFolder)
{
    testing_support::ScopedUserRoot root;
    const auto product = root.productFolder();

    // Either flag selects the Expansions folder, but loadFile is passed the reference's own
    // expansion flag: the second row resolves under Expansions and still expects false.
    const struct { bool expansion, underExpansions; const char* folder; bool flag; } cases[] = {
        { true,  false, "Expansions", true },
        { false, true,  "Expansions", false },
        { false, false, "LFOs",       false },
    };

    for (const auto& c : cases)
    {
        RecordingReference ref ("wave", FileReference::Kind::file);
        ref.expansion = c.expansion;
        ref.readFrom (*rootWith ("wave", "Pack\\Saw.wav"), product, c.underExpansions);

        ASSERT_EQ (ref.files.size(), 1);
        // The stored backslash counts as a folder separator when resolving, while path keeps the
        // text as it was read.
        EXPECT_EQ (ref.files[0], product.getChildFile (c.folder).getChildFile ("Pack/Saw.wav")) << c.folder;
        EXPECT_EQ (ref.flags[0], c.flag);
        EXPECT_EQ (ref.path, "Pack\\Saw.wav");

        juce::XmlElement out ("PluginState");
        ref.writeTo (out);
        EXPECT_EQ (out.getStringAttribute ("wave"), "Pack\\Saw.wav") << "the stored path round-trips";
    }
}

TEST (FileReference, PathsThatLeaveTheFolderAreAbsent)
{
    testing_support::ScopedUserRoot root;
    const auto product = root.productFolder();
    const auto lfos = product.getChildFile ("LFOs");
    lfos.getChildFile ("Inside").createDirectory();
    root.root.getChildFile ("outside").createDirectory();
    // Out sits in LFOs but points outside it, In points to a folder within: links are judged by
    // where they lead, not refused as such.
    ASSERT_TRUE (root.root.getChildFile ("outside").createSymbolicLink (lfos.getChildFile ("Out"), true));
    ASSERT_TRUE (lfos.getChildFile ("Inside").createSymbolicLink (lfos.getChildFile ("In"), true));

    // Climbing is counted over the whole path: a/../../x.wav enters a, returns to LFOs, then
    // leaves it. A path such as a/./.. ends at LFOs itself, which is no file inside it.
    const char* escapes[] = { "/etc/passwd", "\\etc\\passwd", "../Presets/Init.kt40comp", "a/../../x.wav",
                              "..\\..\\x.wav", "C:\\Windows\\x.wav", "C:x.wav", "~/x.wav", "Out/secret.wav", "", ".", "a/./.." };

    for (auto* path : escapes)
    {
        RecordingReference ref ("wave", FileReference::Kind::file);
        // A leftover value shows that a refused path is cleared, not just ignored.
        ref.path = "old";
        ref.readFrom (*rootWith ("wave", path), product, false);
        ASSERT_EQ (ref.files.size(), 1) << path;
        EXPECT_EQ (ref.files[0], juce::File()) << path;
        EXPECT_EQ (ref.path, "") << path;
    }

    for (auto* path : { "Inside/a.wav", "In/a.wav", "./b.wav" })
    {
        RecordingReference ref ("wave", FileReference::Kind::file);
        ref.readFrom (*rootWith ("wave", path), product, false);
        EXPECT_TRUE (ref.files[0].isAChildOf (lfos)) << path;
    }
}

TEST (FileReference, TableRoundTripsAndItsSizeIsBoundByTheData)
{
    RecordingReference ref ("table", FileReference::Kind::table);
    ref.tableName = "Sine";
    ref.table = { 0.0f, 0.5f, -1.0f, 1.0e-7f };
    juce::XmlElement root ("PluginState");
    ref.writeTo (root);
    auto* child = root.getChildByName ("table");
    ASSERT_NE (child, nullptr);
    EXPECT_EQ (child->getStringAttribute ("size"), "4");
    // Four floats of 4 bytes make 16 bytes, the count JUCE's base64 text puts before the dot.
    EXPECT_TRUE (child->getStringAttribute ("wavetable").startsWith ("16."));

    RecordingReference back ("table", FileReference::Kind::table);
    back.readFrom (root, {}, true);
    ASSERT_EQ (back.tables.size(), 1u);
    EXPECT_EQ (back.tables[0], ref.table);
    EXPECT_EQ (back.tableName, "Sine");

    // child belongs to root, so this edit and the next one change what the later reads see.
    child->setAttribute ("size", 1000000);
    RecordingReference big ("table", FileReference::Kind::table);
    big.readFrom (root, {}, true);
    EXPECT_EQ (big.tables[0].size(), 4u) << "a size beyond the data is cut to it";

    // The prefix announces 99999999 bytes, but four characters of 6 bits hold only 3.
    child->setAttribute ("wavetable", "99999999.AAAA");
    RecordingReference broken ("table", FileReference::Kind::table);
    broken.readFrom (root, {}, true);
    EXPECT_TRUE (broken.tables.empty()) << "data that does not decode loads nothing";

    // With no table element loadTable is not called at all, unlike a refused file path, which
    // still reaches loadFile.
    RecordingReference missing ("table", FileReference::Kind::table);
    missing.readFrom (juce::XmlElement ("PluginState"), {}, true);
    EXPECT_TRUE (missing.tables.empty());
}

/*
 * Checks the settings file, which keeps the skin name, and the GUI size file, from which the
 * editor's opening size is worked out. Every test first points the per-user root at a fresh
 * temporary folder, then writes files there and reads them through the plugin state or
 * GuiSizeFile. Missing, broken and out-of-range contents are covered along with good ones, since
 * each has its own fallback.
 */
#include "HostileFiles.h"
#include "ProcessorHarness.h"
#include "ScopedUserRoot.h"

#include "framework/GuiSizeFile.h"
#include "framework/RegularFile.h"

#include <gtest/gtest.h>

using testing_support::Harness;
using testing_support::ScopedUserRoot;

TEST (Settings, FoldersLieUnderTheUserRoot)
{
    // The root is declared before the harness, so it is destroyed after it and the processor lives
    // entirely within the temporary root.
    ScopedUserRoot root;
    Harness h;
    EXPECT_EQ (h.processor->state.getMakerFolder(), root.root.getChildFile ("Quillon Audio"));
    EXPECT_EQ (h.processor->state.getProductFolder(), root.productFolder());
}

TEST (Settings, MissingSettingsFileIsCreatedWithAnEmptyElement)
{
    ScopedUserRoot root;
    Harness h;
    // With the folder in place, the settings file itself is what is missing.
    root.productFolder().createDirectory();

    const auto xml = h.processor->state.readSettings();

    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("Settings"));
    EXPECT_EQ (xml->getNumAttributes(), 0);
    // The comparison is exact, down to the CRLF line ends and the blank line after the XML header.
    EXPECT_EQ (root.productFolder().getChildFile ("Settings.txt").loadFileAsString(),
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Settings/>\r\n");
}

TEST (Settings, SkinNameIsReadAndKeptWhenTheFileBreaks)
{
    ScopedUserRoot root;
    Harness h;
    auto& state = h.processor->state;
    root.productFolder().createDirectory();

    juce::XmlElement settings ("Settings");
    settings.setAttribute ("SkinName", "Dark");
    state.writeSettings (settings);
    ASSERT_NE (state.readSettings(), nullptr);
    EXPECT_EQ (state.getSkinName(), "Dark");

    state.writeSettings (juce::XmlElement ("Settings"));
    state.readSettings();
    EXPECT_EQ (state.getSkinName(), "Dark") << "an absent attribute keeps the name";

    // The text stops inside an attribute, so parsing fails and the read returns null; the name
    // from the last good read stays.
    root.productFolder().getChildFile ("Settings.txt").replaceWithText ("<Settings SkinName=");
    EXPECT_EQ (state.readSettings(), nullptr);
    EXPECT_EQ (state.getSkinName(), "Dark");
}

TEST (GuiSize, OpeningSizePrecedence)
{
    ScopedUserRoot root;
    const auto folder = root.productFolder();
    folder.createDirectory();
    using quillon::GuiSizeFile;

    // The host size and the file are the two inputs, and scaleMode chooses whether the file's
    // scale or its width and height are used. A host size of 0 by 0 means that the host has none
    // stored.
    struct Case
    {
        const char* what;
        const char* fileText; // nullptr: no file
        int hostWidth, hostHeight;
        bool scaleMode;
        int width, height;
        double scale;
    };

    // Sizes derive from 1600 by 665 with fractions cut: a scale of 0.75 gives 1200 and 498.75, so
    // 498. The lower limit is a third, 533 by 221. A scale from the file is held at exactly 1/3,
    // but a scale worked out from a width is 533/1600, slightly less. Width and height are held
    // separately, so 1000 by 0 becomes 1000 by 221.
    const Case cases[] = {
        { "nothing known",            nullptr,                                 0,   0,   true,  800,  332, 0.5 },
        { "file in scale mode",       "<GUISize scale=\"0.75\"/>",             0,   0,   true,  1200, 498, 0.75 },
        { "host state wins",          "<GUISize scale=\"0.75\"/>",             640, 266, true,  640,  266, 0.4 },
        { "file without scale",       "<GUISize/>",                            0,   0,   true,  1040, 432, 0.65 },
        { "unparseable file",         "<GUISize scale=",                       0,   0,   true,  800,  332, 0.5 },
        { "file in size mode",        "<GUISize width=\"1000\" height=\"400\"/>", 0, 0,  false, 1000, 400, 0.625 },
        { "size mode, no attributes", "<GUISize/>",                            0,   0,   false, 1600, 665, 1.0 },
        // Stored sizes beyond the corner's limits are held to them.
        { "host state far too large", nullptr,                                 40000, 16625, true, 1600, 665, 1.0 },
        { "host state too small",     nullptr,                                 100, 41,  true,  533,  221, 533.0 / 1600.0 },
        { "host state, no height",    nullptr,                                 1000, 0,  true,  1000, 221, 0.625 },
        { "file scale 25",            "<GUISize scale=\"25\"/>",               0,   0,   true,  1600, 665, 1.0 },
        { "file scale 0.01",          "<GUISize scale=\"0.01\"/>",             0,   0,   true,  533,  221, 1.0 / 3.0 },
        { "file scale negative",      "<GUISize scale=\"-2\"/>",               0,   0,   true,  533,  221, 1.0 / 3.0 },
        { "file scale infinite",      "<GUISize scale=\"1e999999999999\"/>",   0,   0,   true,  1040, 432, 0.65 },
        { "file size far too large",  "<GUISize width=\"40000\" height=\"16625\"/>", 0, 0, false, 1600, 665, 1.0 },
        { "file size negative",       "<GUISize width=\"-5\" height=\"-5\"/>", 0,  0,   false, 533,  221, 533.0 / 1600.0 },
    };

    for (const auto& c : cases)
    {
        // The previous case's file has to go, or a case without a file would read it.
        GuiSizeFile::in (folder).deleteFile();
        if (c.fileText != nullptr)
            GuiSizeFile::in (folder).replaceWithText (c.fileText);

        // The last argument is the fallback for a file that parses but has no usable scale: 0.65
        // gives 1040 by 432. A missing or unparseable file gives 0.5 instead, so the two fallbacks
        // can be told apart.
        const auto size = GuiSizeFile::initialSize (folder, c.hostWidth, c.hostHeight, 1600, 665, c.scaleMode, 0.65);
        EXPECT_EQ (size.width, c.width) << c.what;
        EXPECT_EQ (size.height, c.height) << c.what;
        EXPECT_DOUBLE_EQ (size.scale, c.scale) << c.what;
    }
}

TEST (GuiSize, WrittenSizeIsReadBack)
{
    ScopedUserRoot root;
    const auto folder = root.productFolder();
    folder.createDirectory();
    using quillon::GuiSizeFile;

    GuiSizeFile::writeScale (folder, 0.75);
    EXPECT_EQ (GuiSizeFile::in (folder).loadFileAsString(),
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<GUISize scale=\"0.75\"/>\r\n");
    // The fallback of 1.0 would give 1600, so 1200 can come only from the stored 0.75.
    EXPECT_EQ (GuiSizeFile::initialSize (folder, 0, 0, 1600, 665, true, 1.0).width, 1200);

    GuiSizeFile::writeSize (folder, 900, 374);
    // The reading mode has to match what was written: in size mode, a file without width and
    // height would give 1600 by 665.
    const auto size = GuiSizeFile::initialSize (folder, 0, 0, 1600, 665, false, 1.0);
    EXPECT_EQ (size.width, 900);
    EXPECT_EQ (size.height, 374);
}

// The shared settings files are read only when they are small regular files:
// anything else gives what a missing or broken file gives, and never blocks.
TEST (Settings, HostileFilesGiveWhatABrokenFileGives)
{
    ScopedUserRoot root;
    Harness h;
    auto& state = h.processor->state;
    const auto folder = root.productFolder();
    using quillon::GuiSizeFile;

    for (const auto& c : testing_support::hostileFiles (quillon::maxSettingsFileBytes))
    {
        // Each case starts from a valid file that has been read, so the state holds a name that
        // the bad file could wrongly replace.
        folder.deleteRecursively();
        folder.createDirectory();
        juce::XmlElement settings ("Settings");
        settings.setAttribute ("SkinName", "Dark");
        state.writeSettings (settings);
        state.readSettings();

        const auto settingsFile = folder.getChildFile ("Settings.txt");
        settingsFile.deleteFile();
        // If a bad file could not be made, the test stops here. Going on would test a missing
        // settings file, which readSettings creates anew instead of returning null.
        ASSERT_TRUE (c.make (settingsFile) && c.make (GuiSizeFile::in (folder))) << c.what;

        EXPECT_EQ (state.readSettings(), nullptr) << c.what;
        EXPECT_EQ (state.getSkinName(), "Dark") << c.what;

        // The fallback passed in is 0.75, yet 800 by 332 is expected: these files count as
        // missing, not as files without a scale.
        const auto size = GuiSizeFile::initialSize (folder, 0, 0, 1600, 665, true, 0.75);
        EXPECT_EQ (size.width, 800) << c.what;
        EXPECT_EQ (size.height, 332) << c.what;
        EXPECT_DOUBLE_EQ (size.scale, 0.5) << c.what;
    }
}

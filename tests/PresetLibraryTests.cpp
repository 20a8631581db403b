/*
 * Exercises the preset side of the processor's state object: stepping, loading, saving, the preset
 * menu and the save dialog. The fixture sets up a user folder, files are put there, and then a
 * processor is built, so whatever exists before construction is what the processor meets at its
 * start. Results are read back as preset name, bank, index and parameter values. For operations
 * that must have no effect, the state's XML is taken before and after and compared as text. The
 * dialogs are answered by a scripted chooser that the state owns and the test reaches by
 * reference.
 */
#include "HostileFiles.h"
#include "ProcessorHarness.h"
#include "ScopedUserRoot.h"

#include "framework/RegularFile.h"

#include <gtest/gtest.h>

using testing_support::Harness;
using testing_support::ScopedUserRoot;

namespace
{
    /** Answers the menu and the save dialog from the test and keeps what they were shown. */
    struct ScriptedChooser : quillon::PresetChooser
    {
        // The item id that showMenu answers with. 0 stands for a dismissed menu, so a test that
        // sets nothing behaves like a user who closes it.
        int menuChoice = 0;
        // The default, an empty File, plays the part of a cancelled save dialog.
        juce::File saveChoice;
        quillon::PresetMenu lastMenu;
        juce::File lastStart;
        juce::String lastPattern;

        // Keeps its own copy of the menu, so a test can look at it after showPresetMenu has
        // returned.
        int showMenu (const quillon::PresetMenu& menu, juce::Component*) override
        {
            lastMenu = menu;
            return menuChoice;
        }

        // Answers at once without opening a window. The start file and the pattern are kept
        // because they are what the state suggests to the user; the title is ignored.
        juce::File chooseFileToSave (const juce::String&, const juce::File& start, const juce::String& pattern) override
        {
            lastStart = start;
            lastPattern = pattern;
            return saveChoice;
        }
    };

    // Writes a document with a single element. The attributes go in as they are, so the caller
    // supplies complete name="value" pairs with quotes and any escaping.
    void writePreset (const juce::File& file, const juce::String& attributes)
    {
        // The bank folder, such as "Bass", does not exist in a fresh root, and the text cannot be
        // written without it.
        file.getParentDirectory().createDirectory();
        file.replaceWithText ("<PluginState PresetVersion=\"1\" " + attributes + "/>");
    }

    // Flattens a menu into comparable strings, submenu items first and top-level items after them.
    // A bank item reads "Bass/Warm#1", a ticked top-level item "Limiter#4*". A bank without items
    // leaves no trace here, so it has to be checked through menu.banks.
    juce::StringArray names (const quillon::PresetMenu& menu)
    {
        juce::StringArray s;
        for (const auto& bank : menu.banks)
            for (const auto& item : bank.items)
                s.add (bank.name + "/" + item.text + "#" + juce::String (item.id) + (item.ticked ? "*" : ""));
        for (const auto& item : menu.items)
            s.add (item.text + "#" + juce::String (item.id) + (item.ticked ? "*" : ""));
        return s;
    }

    // GoogleTest builds a new fixture for each test, so no files carry over from one to the next.
    // The root is a member and therefore exists before the test body can construct a processor.
    struct PresetLibrary : testing::Test
    {
        ScopedUserRoot root;

        // The reference is taken before the move, after which the state owns the chooser. It stays
        // valid only while the harness lives and no other chooser is set.
        ScriptedChooser& useScriptedChooser (Harness& h)
        {
            auto chooser = std::make_unique<ScriptedChooser>();
            auto& ref = *chooser;
            h.processor->state.setPresetChooser (std::move (chooser));
            return ref;
        }
    };

    /** A framework product without factory presets. */
    struct BareProcessor : quillon::ZezAudioProcessor
    {
        // Registers no factory presets, so the user files are the whole list and their menu ids
        // start at 1 instead of 4.
        explicit BareProcessor (const juce::File& presets)
        {
            state.addParameter (new quillon::ZezAudioParameter ("x", "X", 0.0f, 0.0f, 1.0f));
            state.setPresetsFolder (presets, "kt40comp");
        }

        // These overrides only make the class concrete; no audio runs through it in these tests.
        void prepareToPlay (double, int) override {}
        void releaseResources() override {}
        void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
        using juce::AudioProcessor::processBlock;
        double getTailLengthSeconds() const override { return 0.0; }
        bool acceptsMidi() const override { return false; }
        bool producesMidi() const override { return false; }
        juce::AudioProcessorEditor* createEditor() override { return nullptr; }
        bool hasEditor() const override { return false; }
    };
}

// A round trip: each built-in document is loaded and written out again, and the result must equal
// the original character for character. A change in attribute order, number format or line ends
// fails here, even if the values stay the same.
TEST_F (PresetLibrary, FactoryDocumentsAreExactlyWhatTheStateWritesForTheirValues)
{
    const int lengths[] = { 459, 463, 439 };

    for (int i = 0; i < 3; ++i)
    {
        Harness h;
        auto& state = h.processor->state;
        const auto* preset = state.getFactoryPreset (i);
        // Stops the test on null, because the next lines dereference the pointer.
        ASSERT_NE (preset, nullptr);
        EXPECT_EQ (preset->length, lengths[i]);
        // The stated length must also be where the terminating zero is, so the text can be used
        // with or without its length.
        EXPECT_EQ ((int) std::strlen (preset->text), lengths[i]);

        // Puts both text values at a known "0" before the load, so that the comparison does not
        // hang on what a fresh state holds for them.
        state.setTextValue ("UIWidth", "0");
        state.setTextValue ("UIHeight", "0");
        state.loadStateXml (juce::parseXML (juce::String::fromUTF8 (preset->text)).get());

        EXPECT_EQ (state.createStateXml()->toString(), juce::String::fromUTF8 (preset->text)) << preset->name;
    }
}

// A fresh state is called "Init" but already reports index 0, which belongs to "Limiter". The
// first nextPreset therefore goes to index 1 and passes over Limiter; it is reached only by
// stepping back from 2 to 1 to 0. At either end a step returns false and leaves the index where it
// is.
TEST_F (PresetLibrary, StepsThroughFactoryPresetsWithoutWrapping)
{
    Harness h;
    auto& state = h.processor->state;
    EXPECT_EQ (state.getPresetName(), "Init");
    EXPECT_EQ (state.getCurrentPresetIndex(), 0);
    EXPECT_FALSE (state.previousPreset());

    ASSERT_TRUE (state.nextPreset());
    EXPECT_EQ (state.getPresetName(), "Saturated Compression");
    EXPECT_EQ (state.getBankName(), "Presets");
    EXPECT_FLOAT_EQ (h.parameter ("distort").getValue(), 0.2f);
    EXPECT_NEAR (h.parameter ("distort").getRealValue(), 0.1f, 1e-6f) << "THD 20 % of the 0.5 range";

    ASSERT_TRUE (state.nextPreset());
    EXPECT_EQ (state.getPresetName(), "Vocal Compression");
    EXPECT_EQ (state.getBankName(), "Arps") << "the bank is the document's";
    EXPECT_FLOAT_EQ (h.parameter ("makeup").getValue(), 0.16f);

    EXPECT_FALSE (state.nextPreset()) << "no wrap-around";
    EXPECT_EQ (state.getCurrentPresetIndex(), 2);

    ASSERT_TRUE (state.previousPreset());
    ASSERT_TRUE (state.previousPreset());
    EXPECT_EQ (state.getPresetName(), "Limiter");
    EXPECT_FLOAT_EQ (h.parameter ("limit").getValue(), 1.0f);
    EXPECT_FALSE (state.previousPreset());
}

// The three factory presets hold indices 0 to 2, so the first user file gets 3 and the second 4.
// The name comes from the file and the bank from its folder; a file directly in the presets folder
// gets the bank "Presets".
TEST_F (PresetLibrary, UserFilesFollowTheFactoryPresets)
{
    writePreset (root.presetsFolder().getChildFile ("Bass/Warm.kt40comp"), "input=\"0.25\"");
    writePreset (root.presetsFolder().getChildFile ("Loose.kt40comp"), "input=\"0.75\"");
    // Has another extension, so the list below must still count two files.
    root.presetsFolder().getChildFile ("notes.txt").replaceWithText ("not a preset");

    Harness h;
    auto& state = h.processor->state;
    ASSERT_EQ (state.getUserPresetFiles().size(), 2);
    EXPECT_EQ (state.getUserPresetFiles()[0].getFileName(), "Warm.kt40comp") << "bank folders come first";

    ASSERT_TRUE (state.nextPreset());
    ASSERT_TRUE (state.nextPreset());
    ASSERT_TRUE (state.nextPreset());
    EXPECT_EQ (state.getCurrentPresetIndex(), 3);
    EXPECT_EQ (state.getPresetName(), "Warm");
    EXPECT_EQ (state.getBankName(), "Bass");
    EXPECT_FLOAT_EQ (h.parameter ("input").getValue(), 0.25f);

    ASSERT_TRUE (state.nextPreset());
    EXPECT_EQ (state.getPresetName(), "Loose");
    EXPECT_EQ (state.getBankName(), "Presets");
    EXPECT_FALSE (state.nextPreset());
    EXPECT_EQ (state.getCurrentPresetIndex(), 4);
}

// The index is looked up by name among the user files. Loading the second "Warm" therefore reports
// 3, the index of the first, and not 4, while the bank still comes from the folder of the file
// that was loaded.
TEST_F (PresetLibrary, SameNameInTwoBanksTakesTheFirstIndex)
{
    writePreset (root.presetsFolder().getChildFile ("Bass/Warm.kt40comp"), "input=\"0.25\"");
    writePreset (root.presetsFolder().getChildFile ("Lead/Warm.kt40comp"), "input=\"0.5\"");
    Harness h;
    auto& state = h.processor->state;
    // No order of the two banks is assumed: the expected bank is taken from whichever file is
    // second.
    const auto files = state.getUserPresetFiles();
    ASSERT_EQ (files.size(), 2);

    ASSERT_TRUE (state.loadPresetFile (files[1]));
    EXPECT_EQ (state.getBankName(), files[1].getParentDirectory().getFileName());
    EXPECT_EQ (state.getCurrentPresetIndex(), 3) << "the index of whichever comes first";
}

// The file must exist before the harness is built, as it is looked for at the start. Neither its
// preset attribute "Other" nor its input of 0.9 shows up: the name stays "Init", input stays at
// its default of 0.5, and no file counts as current.
TEST_F (PresetLibrary, InitPresetNamesTheStartButLeavesParametersAtDefaults)
{
    writePreset (root.presetsFolder().getChildFile ("Init.kt40comp"), "preset=\"Other\" input=\"0.9\"");
    Harness h;
    EXPECT_EQ (h.processor->state.getPresetName(), "Init");
    EXPECT_EQ (h.processor->state.getBankName(), "Presets");
    EXPECT_FLOAT_EQ (h.parameter ("input").getValue(), 0.5f);
    EXPECT_EQ (h.processor->state.getCurrentPresetFile(), juce::File());
}

TEST_F (PresetLibrary, SavedPresetSurvivesARestart)
{
    juce::String savedText;
    {
        Harness h;
        h.set ("thresh", 0.25f);
        h.set ("limit", 1.0f);
        const auto file = root.presetsFolder().getChildFile ("Drums/Punch.kt40comp");
        // Saving does not create missing folders, so the bank folder has to be made first.
        file.getParentDirectory().createDirectory();

        ASSERT_TRUE (h.processor->state.savePresetToFile (file));
        EXPECT_EQ (h.processor->state.getPresetName(), "Punch");
        EXPECT_EQ (h.processor->state.getBankName(), "Drums");
        // The new file is in the list straight after the save, behind the three factory presets.
        EXPECT_EQ (h.processor->state.getCurrentPresetIndex(), 3);

        savedText = file.loadFileAsString();
        // The document is written before the name changes, so it still says "Init". This does no
        // harm on loading, because the name is then taken from the file: the restarted processor
        // below shows "Punch".
        EXPECT_TRUE (savedText.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PluginState preset=\"Init\""))
            << "the name current before the save";
    }

    Harness restarted;
    auto& state = restarted.processor->state;
    // From index 0 three steps lead to 3, the saved file. The && stops at the first step that
    // fails.
    ASSERT_TRUE (state.nextPreset() && state.nextPreset() && state.nextPreset());
    EXPECT_EQ (state.getPresetName(), "Punch");
    EXPECT_FLOAT_EQ (restarted.parameter ("thresh").getValue(), 0.25f);
    EXPECT_FLOAT_EQ (restarted.parameter ("limit").getValue(), 1.0f);
}

// Each call has its own reason to fail: a file that does not exist, a folder in place of a file,
// an empty user list, a negative index, a target in a missing folder, and factory index 3 where 2
// is the last.
TEST_F (PresetLibrary, FailedOperationsChangeNothing)
{
    Harness h;
    auto& state = h.processor->state;
    // A value away from the default of 0.5, so that a silent reset to defaults would also show in
    // the comparison.
    h.set ("input", 0.8f);
    const auto before = state.createStateXml()->toString();

    EXPECT_FALSE (state.loadPresetFile (root.presetsFolder().getChildFile ("Missing.kt40comp")));
    EXPECT_FALSE (state.loadPresetFile (root.presetsFolder()));
    EXPECT_FALSE (state.loadUserPresetByIndex (0));
    EXPECT_FALSE (state.loadUserPresetByIndex (-1));
    EXPECT_FALSE (state.savePresetToFile (root.root.getChildFile ("no/such/folder/X.kt40comp")));
    EXPECT_FALSE (state.loadFactoryPreset (3));

    EXPECT_EQ (state.createStateXml()->toString(), before);
    // None of these failures leaves a report, unlike files that are there but cannot be used.
    EXPECT_FALSE (root.productFolder().getChildFile ("Preset Debug.txt").exists());
}

// The report must equal the expected message exactly, which also proves that nothing from the
// file, such as "secret-token-1234", is quoted in it.
TEST_F (PresetLibrary, BrokenFilesLeaveTheStateAndReportOnlyTheParserMessage)
{
    Harness h;
    auto& state = h.processor->state;
    h.set ("input", 0.8f);
    const auto before = state.createStateXml()->toString();
    const auto debug = root.productFolder().getChildFile ("Preset Debug.txt");

    // Every element is closed properly, so the depth is the only thing wrong with this document.
    const auto deep = "<PluginState input=\"1\">" + juce::String::repeatedString ("<a>", 40000).toStdString()
                    + juce::String::repeatedString ("</a>", 40000).toStdString() + "</PluginState>";

    // The contents are held as std::string and written as raw bytes, so that invalid UTF-8 and
    // control characters reach the file unchanged.
    const struct { const char* what; std::string text; const char* message; } cases[] = {
        { "not xml",        "just some words",                                   "not well-formed XML" },
        { "empty",          "",                                                  "not enough input" },
        { "quoted name",    "<PluginState secret-token-1234 input=\"1\"/>",       "expected '=' after attribute" },
        { "quoted char",    "<PluginState input=\"1\" \x01secret/>",             "illegal character found" },
        { "cut off",        "<PluginState input=\"1.0\"><SeqPreset/>",           "unmatched tags" },
        { "control character", "<PluginState input=\x01<?xml version=\"1.0\"?>\r,\r\n<PluginState pre\"60ux+", "illegal character found" },
        { "invalid UTF-8",  "<PluginState preset=\"\xff\xff\xff\xff\xff\xff\"/>",   "invalid UTF-8" },
        { "instruction, then text", "<PluginState input=\"1\"><?pi?>text</PluginState>", "not well-formed XML" },
        { "as the fuzzer found it", "<?\?><t re=\"Al30\"><?n\"?>>",                   "not well-formed XML" },
        { "external file",  "<!DOCTYPE x [<!ENTITY e SYSTEM \"/etc/passwd\">]><PluginState input=\"&e;\"/>", "DTD not supported" },
        { "recursive entity", "<!DOCTYPE x [<!ENTITY e \"<a>&e;</a>\">]><PluginState>&e;</PluginState>", "DTD not supported" },
        { "unknown entity", "<PluginState preset=\"A &nbsp; B\" input=\"1\"/>",    "unknown entity" },
        { "entity read as elements", "<PluginState input=\"1\">&<a><a><a>;</PluginState>", "unknown entity" },
        { "bad reference",  "<PluginState preset=\"&#x\" input=\"1\"/>",           "illegal escape sequence" },
        { "nested 40,000 levels", deep,                                           "nested too deeply" },
    };

    for (const auto& c : cases)
    {
        // Without this, the message of the previous case could satisfy the check when the current
        // one reports nothing.
        debug.deleteFile();
        const auto file = root.presetsFolder().getChildFile ("Broken.kt40comp");
        // A JUCE FileOutputStream appends to an existing file, so the previous case has to be
        // removed first. The stream below is a temporary and closes at the end of its statement,
        // before the file is loaded.
        file.deleteFile();
        juce::FileOutputStream (file).write (c.text.data(), c.text.size());

        const auto loaded = state.loadPresetFile (file);

        EXPECT_FALSE (loaded) << c.what;
        EXPECT_EQ (state.createStateXml()->toString(), before) << c.what;
        EXPECT_EQ (debug.loadFileAsString(), c.message) << c.what;
    }
}

// Neither blocks nor reads what it cannot use; the library goes on without it
// and says why in "Preset Debug.txt".
TEST_F (PresetLibrary, FilesThatAreNotDocumentsAreSkippedAndReported)
{
    const auto debug = root.productFolder().getChildFile ("Preset Debug.txt");

    // Each kind of file is tried in two places: as the Init preset, which is read while the
    // processor is built, and in a bank, which is read when loadPresetFile asks for it.
    for (const auto& c : testing_support::hostileFiles (quillon::maxPresetFileBytes))
    {
        const auto init = root.presetsFolder().getChildFile ("Init.kt40comp");
        const auto banked = root.presetsFolder().getChildFile ("Bank/Odd.kt40comp");
        // Clears the files of the previous round. Creating the bank folder afterwards brings back
        // the presets folder as its parent.
        root.presetsFolder().deleteRecursively();
        banked.getParentDirectory().createDirectory();
        ASSERT_TRUE (c.make (init) && c.make (banked)) << c.what;

        Harness h;
        auto& state = h.processor->state;
        // Building the processor has already written this message. The state must still start as
        // "Init" with default values.
        EXPECT_EQ (debug.loadFileAsString(), c.message) << c.what << " as the Init preset";
        EXPECT_EQ (state.getPresetName(), "Init") << c.what;
        EXPECT_FLOAT_EQ (h.parameter ("input").getValue(), 0.5f) << c.what;

        h.set ("input", 0.8f);
        const auto before = state.createStateXml()->toString();
        // Removes the report about the Init file, so that the one checked below can only come from
        // loading the banked file.
        debug.deleteFile();
        // The list is made without judging contents, so the file appears in it and fails only when
        // loaded.
        EXPECT_TRUE (state.getUserPresetFiles().contains (banked)) << c.what << ": listed by name";
        EXPECT_FALSE (state.loadPresetFile (banked)) << c.what;
        EXPECT_EQ (debug.loadFileAsString(), c.message) << c.what;
        EXPECT_EQ (state.createStateXml()->toString(), before) << c.what;
    }
}

// A well-formed document with another root element counts as loaded, so the result is true, but
// its input of 0.1 is not taken over. Callers cannot read true as proof that a parameter was set.
TEST_F (PresetLibrary, ForeignRootChangesNoParameter)
{
    Harness h;
    h.set ("input", 0.8f);
    const auto file = root.presetsFolder().getChildFile ("Foreign.kt40comp");
    file.replaceWithText ("<Other input=\"0.1\"/>");

    EXPECT_TRUE (h.processor->state.loadPresetFile (file));
    EXPECT_FLOAT_EQ (h.parameter ("input").getValue(), 0.8f);
}

// With factory presets the menu is one flat list, and an id is the index plus one: choice 3 loads
// index 2. Ticks go by name, so with "Limiter" current both the factory preset and the user file
// are ticked, and itemToShow is the later of them, 4.
TEST_F (PresetLibrary, MenuListsEverythingTicksTheCurrentAndAppliesTheChoice)
{
    writePreset (root.presetsFolder().getChildFile ("Bass/Limiter.kt40comp"), "input=\"0.25\"");
    Harness h;
    auto& state = h.processor->state;
    auto& chooser = useScriptedChooser (h);

    // A fresh state is called "Init", which matches no entry, so a preset is loaded to have
    // something to tick.
    ASSERT_TRUE (state.loadFactoryPreset (0));
    chooser.menuChoice = 0;
    EXPECT_EQ (state.showPresetMenu (nullptr), "Limiter") << "dismissing changes nothing";
    EXPECT_EQ (names (chooser.lastMenu).joinIntoString (" "),
               "Limiter#1* Saturated Compression#2 Vocal Compression#3 Limiter#4*");
    EXPECT_EQ (chooser.lastMenu.itemToShow, 4);
    EXPECT_FLOAT_EQ (h.parameter ("limit").getValue(), 1.0f);

    chooser.menuChoice = 3;
    EXPECT_EQ (state.showPresetMenu (nullptr), "Vocal Compression");
    EXPECT_EQ (state.getCurrentPresetIndex(), 2);

    chooser.menuChoice = 4;
    EXPECT_EQ (state.showPresetMenu (nullptr), "Limiter");
    EXPECT_EQ (state.getBankName(), "Bass");
    // Index 3 and not 0: although a factory preset has the same name, the loaded user file is
    // looked up among the user files.
    EXPECT_EQ (state.getCurrentPresetIndex(), 3);
}

// Here folders become submenus and loose files top-level items, with ids running on from one to
// the other: "Warm" in its bank is 1, "Top" is 2. The folder "Empty" still counts as a bank, which
// makes two.
TEST_F (PresetLibrary, WithoutFactoryPresetsTheMenuShowsBanksAsSubmenus)
{
    const auto folder = root.presetsFolder();
    writePreset (folder.getChildFile ("Bass/Warm.kt40comp"), "x=\"0.25\"");
    folder.getChildFile ("Empty").createDirectory();
    writePreset (folder.getChildFile ("Top.kt40comp"), "x=\"0.75\"");

    BareProcessor p (folder);
    auto& state = p.state;
    auto chooser = std::make_unique<ScriptedChooser>();
    auto& script = *chooser;
    state.setPresetChooser (std::move (chooser));

    script.menuChoice = 2;
    EXPECT_EQ (state.showPresetMenu (nullptr), "Top");
    EXPECT_EQ (script.lastMenu.banks.size(), 2u) << "empty banks included";
    EXPECT_EQ (names (script.lastMenu).joinIntoString (" ").contains ("Bass/Warm#1"), true);
    EXPECT_EQ (names (script.lastMenu).joinIntoString (" ").contains ("Top#2"), true);
    EXPECT_FLOAT_EQ (state.findParameter ("x")->getValue(), 0.75f);

    // Stepping: with no current file the first entry loads; then the list is walked without wrapping.
    BareProcessor q (folder);
    // A second processor is needed because the first already has "Top" as its current file. Even a
    // step back succeeds from this state, whereas with factory presets it returns false at the
    // start.
    ASSERT_TRUE (q.state.previousPreset());
    EXPECT_EQ (q.state.getPresetName(), "Warm");
    ASSERT_TRUE (q.state.nextPreset());
    EXPECT_EQ (q.state.getPresetName(), "Top");
    EXPECT_FALSE (q.state.nextPreset());
}

// The dialog opens on the current preset name plus the extension, and the call returns the name
// that is current afterwards, whether or not anything was saved.
TEST_F (PresetLibrary, SaveDialogStartsInThePresetsFolderAndForcesTheExtension)
{
    Harness h;
    auto& state = h.processor->state;
    auto& chooser = useScriptedChooser (h);

    EXPECT_EQ (state.showSaveDialog(), "Init") << "cancelled";
    EXPECT_EQ (chooser.lastStart, root.presetsFolder().getChildFile ("Init.kt40comp"));
    EXPECT_EQ (chooser.lastPattern, "*.kt40comp");

    // The extension is replaced and not appended: "Mine.txt" is saved as "Mine.kt40comp".
    chooser.saveChoice = root.presetsFolder().getChildFile ("Mine.txt");
    EXPECT_EQ (state.showSaveDialog(), "Mine");
    EXPECT_TRUE (root.presetsFolder().getChildFile ("Mine.kt40comp").existsAsFile());

    // A name from someone else's document only ever names a file in the presets folder.
    state.loadStateXml (juce::parseXML ("<PluginState preset=\"../../escape\"/>").get());
    // The chooser still answers with "Mine.txt", but what counts is the suggested start. Joined to
    // the folder unchanged, the two "../" steps would lead out of it.
    state.showSaveDialog();
    EXPECT_EQ (chooser.lastStart.getParentDirectory(), root.presetsFolder());
}

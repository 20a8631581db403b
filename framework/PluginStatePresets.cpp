/*
 * Loads, saves and steps through presets, and presents the built-in ones to the host as programs.
 * A preset is parsed first and only then handed to applyStateXml, so unreadable text leaves the
 * state untouched; afterwards the host is told the new values. Three numberings meet here:
 * currentPresetIndex counts from 0 through factory presets and then user files, program numbers
 * run one ahead of the factory presets because 0 is "Init", and menu ids start at 1.
 * userPresetFiles is a snapshot that refreshPresetList renews, so it has to run before a new file
 * can be found by index.
 */
#include "PluginState.h"
#include "RegularFile.h"
#include "StateDocumentParser.h"
#include "UserFolders.h"
#include "ZezAudioProcessor.h"

#include <algorithm>

namespace quillon
{

namespace
{
    /** A preset or its name is not in the parameters a host watches: without
        this the session would not count as changed and a preset could be lost. */
    void tellHostStateChanged (juce::AudioProcessor& processor)
    {
        processor.updateHostDisplay (juce::AudioProcessor::ChangeDetails()
                                         .withNonParameterStateChanged (true)
                                         .withProgramChanged (true));
    }

    /** A loaded preset sets the values without the host: it must hear them, or
        it shows the old ones and may send them back. */
    void tellHostPresetLoaded (juce::AudioProcessor& processor)
    {
        // Sends each value as it stands without setting it again. The loop runs over the
        // processor's own list, the one the host sees, so the placeholder is not included.
        for (auto* parameter : processor.getParameters())
            parameter->sendValueChangedMessageToListeners (parameter->getValue());

        tellHostStateChanged (processor);
    }
}

void PluginState::setPresetsFolder (const juce::File& folder, const juce::String& extension)
{
    // When the folder is neither there nor created, the steps below do no harm: refreshPresetList
    // returns early and loadInitPreset finds no file.
    if (! UserFolders::foldersStayAsTheyAre())
        folder.createDirectory();

    // The extension and folder must be stored before the two calls that follow, since both build
    // their file names from them.
    presetExtension = extension;
    presetsFolder = folder;
    refreshPresetList();
    loadInitPreset();
}

void PluginState::addFactoryPreset (FactoryPreset* preset)
{
    factoryPresets.add (preset);
}

juce::Array<juce::File> PluginState::findPresetFilesIn (const juce::File& folder) const
{
    return folder.findChildFiles (juce::File::findFiles, false, "*." + presetExtension);
}

void PluginState::refreshPresetList()
{
    // A folder that is missing, perhaps only for a moment, leaves the previous list in place
    // instead of emptying it.
    if (! presetsFolder.isDirectory())
        return;

    userPresetFiles.clearQuick();

    for (const auto& bank : presetsFolder.findChildFiles (juce::File::findDirectories, false))
        userPresetFiles.addArray (findPresetFilesIn (bank));

    userPresetFiles.addArray (findPresetFilesIn (presetsFolder));
}

bool PluginState::loadPresetFile (const juce::File& file)
{
    if (! file.existsAsFile())
        return false;

    const auto parsed = parseStateDocumentFile (file, maxPresetFileBytes);

    if (parsed.xml == nullptr)
    {
        // The parser's own words only: the broken file may be someone else's.
        // A FIFO or device under a preset's name is reported too, unread.
        productFolder.getChildFile ("Preset Debug.txt").replaceWithText (parsed.error);
        return false;
    }

    // The index is looked up only after parsing has worked. A file outside the list leaves
    // currentPresetIndex as it was, so stepping goes on from the last listed preset.
    const auto index = findPresetIndex (file);
    if (index != -1)
        currentPresetIndex = index;

    currentPresetFile = file;
    // The shown names come from the path, not from the document, so a renamed or moved file
    // appears as it is on disk: "Bass/Deep.kestrel" gives "Deep" in bank "Bass". A file directly
    // in the presets folder gets that folder's name as its bank.
    const auto name = file.getFileNameWithoutExtension();
    const auto bank = file.getParentDirectory().getFileName();
    applyStateXml (*parsed.xml, &name, &bank);
    tellHostPresetLoaded (processor);
    return true;
}

bool PluginState::loadUserPresetByIndex (int index)
{
    if (index < 0)
        return false;

    // An index past the end yields an empty File, which loadPresetFile turns down because it does
    // not exist.
    return loadPresetFile (userPresetFiles[index]);
}

int PluginState::findPresetIndex (const juce::File& file) const
{
    for (int i = 0; i < userPresetFiles.size(); ++i)
        if (userPresetFiles.getReference (i).getFileName() == file.getFileName())
            return factoryPresets.size() + i;

    return -1;
}

bool PluginState::savePresetToFile (const juce::File& file)
{
    // Built before the new names are set, so the document still carries the name shown until now.
    // Loading the file later shows the file's own name instead.
    const auto xml = createStateXml();

    if (! writeXmlFile (*xml, file))
        return false;

    // Has to come before findPresetIndex, or a newly created file would not be listed yet. A file
    // saved outside the presets folder and its banks gets -1 unless a listed file has the same
    // name.
    refreshPresetList();
    currentPresetIndex = findPresetIndex (file);
    currentPresetFile = file;
    setNames (file.getFileNameWithoutExtension(), file.getParentDirectory().getFileName());
    tellHostStateChanged (processor);
    return true;
}

bool PluginState::loadInitPreset()
{
    if (! loadPresetFile (presetsFolder.getChildFile ("Init." + presetExtension)))
        return false;

    // loadPresetFile has just pointed the index and file at "Init". Clearing them makes nextPreset
    // start at the first user file when there are no factory presets. The bank it set is kept.
    currentPresetIndex = 0;
    currentPresetFile = juce::File();
    setNames ("Init", getBankName());
    return true;
}

bool PluginState::loadFactoryPreset (int index)
{
    // OwnedArray returns null for an index outside the list, negative ones included, so this needs
    // no range check of its own.
    const auto* preset = factoryPresets[index];

    if (preset == nullptr || preset->text == nullptr)
        return false;

    const auto parsed = parseStateDocument (juce::String::fromUTF8 (preset->text));

    if (parsed.xml == nullptr)
        return false;

    // The null bank means the document's own bank is used. currentPresetIndex is not touched here;
    // callers that step or choose set it themselves.
    applyStateXml (*parsed.xml, &preset->name, nullptr);
    tellHostPresetLoaded (processor);
    return true;
}

void PluginState::loadDefaults()
{
    // Follows the same order of events as applyStateXml but resets parameters only: text values,
    // the sequencer preset, file references and the bank name stay as they are.
    tellListeners (&Listener::stateAboutToLoad);

    processor.suspendProcessing (true);
    for (auto* parameter : parameters)
        parameter->setValue (parameter->getDefaultValue());

    setNames ("Init", getBankName());
    currentPresetIndex = 0;
    tellListeners (&Listener::stateLoaded);
    processor.suspendProcessing (false);

    tellHostPresetLoaded (processor);
}

juce::String PluginState::getProgramName (int index) const
{
    if (index == 0)
        return "Init";

    // An index equal to the number of factory presets is still valid. With 3 presets, program 3 is
    // the entry at position 2 and program 4 has no name.
    if (index < 0 || index > factoryPresets.size())
        return {};

    return factoryPresets.getUnchecked (index - 1)->name;
}

bool PluginState::holdsProgramValues (int programIndex) const
{
    // The exact comparison works because loadDefaults sets this very default value. It relies on
    // setValue and getValue giving a number back unchanged.
    if (programIndex == 0)
        return std::all_of (parameters.begin(), parameters.end(),
                            [] (const ZezAudioParameter* p) { return p->getValue() == p->getDefaultValue(); });

    const auto* preset = factoryPresets[programIndex - 1];

    if (preset == nullptr || preset->text == nullptr)
        return false;

    const auto parsed = parseStateDocument (juce::String::fromUTF8 (preset->text));

    if (parsed.xml == nullptr)
        return false;

    // Taken from the preset's own text, since loadedPresetVersion belongs to whichever document
    // was applied last. Going through documentValue gives the same numbers that loading would set,
    // legacy conversion included.
    const auto version = parsed.xml->getIntAttribute ("PresetVersion", 0);
    return std::all_of (parameters.begin(), parameters.end(), [&] (const ZezAudioParameter* p)
                        { return p->getValue() == documentValue (*parsed.xml, *p, version); });
}

int PluginState::getCurrentProgram() const
{
    const auto name = getPresetName();

    for (int i = 0; i < getNumPrograms(); ++i)
        if (name == getProgramName (i) && holdsProgramValues (i))
            return i;

    return -1;
}

bool PluginState::loadProgram (int index)
{
    if (index == 0)
    {
        loadDefaults();
        return true;
    }

    if (index < 0 || ! loadFactoryPreset (index - 1))
        return false;

    // Program numbers are one ahead: program 3 is factory preset 2. The index is set only after a
    // successful load.
    currentPresetIndex = index - 1;
    return true;
}

bool PluginState::nextPreset()
{
    const auto numFactory = factoryPresets.size();
    const auto numUser = userPresetFiles.size();

    if (numFactory > 0)
    {
        // There is no wrap-around. With 3 factory presets and 2 user files the last index is 4; a
        // step from 2 goes to 3, which is user file 3 - 3 = 0.
        if (currentPresetIndex >= numFactory + numUser - 1)
            return false;

        // Moves before loading, so if a preset cannot be loaded the index stays on it and the next
        // step goes past it.
        ++currentPresetIndex;
        return currentPresetIndex >= numFactory ? loadUserPresetByIndex (currentPresetIndex - numFactory)
                                                : loadFactoryPreset (currentPresetIndex);
    }

    // Without a current file there is nothing to step from, so the first user file is loaded. An
    // empty list gives an empty File and the result is false.
    if (! currentPresetFile.existsAsFile())
        return loadPresetFile (userPresetFiles[0]);

    if (currentPresetIndex >= numUser - 1)
        return false;

    return loadUserPresetByIndex (++currentPresetIndex);
}

bool PluginState::previousPreset()
{
    const auto numFactory = factoryPresets.size();

    if (numFactory > 0)
    {
        if (currentPresetIndex <= 0)
            return false;

        --currentPresetIndex;
        return currentPresetIndex >= numFactory ? loadUserPresetByIndex (currentPresetIndex - numFactory)
                                                : loadFactoryPreset (currentPresetIndex);
    }

    // Stepping back without a current file also begins at the first user file, as nextPreset does.
    if (! currentPresetFile.existsAsFile())
        return loadPresetFile (userPresetFiles[0]);

    if (currentPresetIndex <= 0)
        return false;

    return loadUserPresetByIndex (--currentPresetIndex);
}

juce::String PluginState::showSaveDialog()
{
    // The name may come from someone else's document: it only names a file in the presets folder.
    const auto start = presetsFolder.getChildFile (juce::File::createLegalFileName (getPresetName()) + "." + presetExtension);
    const auto chosen = presetChooser->chooseFileToSave ("Save...", start, "*." + presetExtension);

    // An empty File means the dialog was cancelled. The extension is forced because the preset
    // list only finds files that carry it: "Lead.txt" is saved as "Lead.kestrel".
    if (chosen != juce::File())
        savePresetToFile (chosen.withFileExtension (presetExtension));

    return getPresetName();
}

PresetMenu PluginState::buildPresetMenu (juce::Array<juce::File>& filesById) const
{
    PresetMenu menu;
    // Ids start at 1 because showPresetMenu reads 0 or less as no choice. They count items in the
    // order they are made, so that order must match the lists they are looked up in.
    int nextId = 1;
    const auto shownName = getPresetName();

    auto makeItem = [&] (const juce::String& text)
    {
        PresetMenu::Item item { nextId++, text, text == shownName };
        if (item.ticked)
            menu.itemToShow = item.id;
        return item;
    };

    // In this branch filesById stays empty: the ids follow the factory presets and then
    // userPresetFiles, and showPresetMenu resolves them the same way.
    if (! factoryPresets.isEmpty())
    {
        for (auto* preset : factoryPresets)
            menu.items.push_back (makeItem (preset->name));

        for (const auto& file : userPresetFiles)
            menu.items.push_back (makeItem (file.getFileNameWithoutExtension()));

        return menu;
    }

    // Without factory presets the menu shows the folder as it is now, banks as submenus.
    for (const auto& folder : presetsFolder.findChildFiles (juce::File::findDirectories, false))
    {
        PresetMenu::Bank bank { folder.getFileName(), {} };

        for (const auto& file : findPresetFilesIn (folder))
        {
            bank.items.push_back (makeItem (file.getFileNameWithoutExtension()));
            // Each item made is paired with one file added, which keeps the item with id n at
            // filesById[n - 1]. Adding an item without its file would shift all later choices.
            filesById.add (file);
        }

        menu.banks.push_back (std::move (bank));
    }

    for (const auto& file : findPresetFilesIn (presetsFolder))
    {
        menu.items.push_back (makeItem (file.getFileNameWithoutExtension()));
        filesById.add (file);
    }

    return menu;
}

juce::String PluginState::showPresetMenu (juce::Component* anchor)
{
    juce::Array<juce::File> filesById;
    const auto menu = buildPresetMenu (filesById);
    const auto chosen = presetChooser->showMenu (menu, anchor);

    if (chosen <= 0)
        return getPresetName();

    const auto index = chosen - 1;
    const auto numFactory = factoryPresets.size();

    if (numFactory > 0)
    {
        if (index < numFactory)
        {
            if (loadFactoryPreset (index))
                currentPresetIndex = index;
        }
        else
        {
            // With 3 factory presets, id 5 becomes index 4 and so user file 1. loadPresetFile
            // updates currentPresetIndex itself, which the factory branch has to do by hand.
            loadPresetFile (userPresetFiles[index - numFactory]);
        }
    }
    else
    {
        // The file the item stood for, even if the list is older than the folder.
        loadPresetFile (filesById[index]);
    }

    return getPresetName();
}

void PluginState::setPresetChooser (std::unique_ptr<PresetChooser> chooser)
{
    // Ignoring null keeps presetChooser valid from the constructor on; the save dialog and the
    // menu use it without a check.
    if (chooser != nullptr)
        presetChooser = std::move (chooser);
}

} // namespace quillon

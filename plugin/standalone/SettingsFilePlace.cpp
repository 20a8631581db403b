#include "SettingsFilePlace.h"
#include "SettingsFileCheck.h"

#include "product/KT40ProductFolder.h"

#include <juce_data_structures/juce_data_structures.h>

#include <iostream>

juce::File getStandaloneSettingsFile()
{
    return getKT40ProductFolder().getChildFile ("Standalone.settings");
}

juce::File getEarlierStandaloneSettingsFile()
{
    juce::PropertiesFile::Options options;
    options.applicationName = JucePlugin_Name;
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
    options.folderName = "~/.config";
    return options.getDefaultFile();
}

// Copied whole under a temporary name and then renamed, so a copy cut short
// never stands in for the settings.
static bool copyWhole (const juce::File& source, const juce::File& target)
{
    if (! target.getParentDirectory().createDirectory())
        return false;

    juce::TemporaryFile copy (target, juce::TemporaryFile::useHiddenFile);
    return source.copyFileTo (copy.getFile()) && copy.overwriteTargetFileWithTemporary();
}

juce::File chooseSettingsFile (const juce::File& settingsFile, const juce::File& earlierFile)
{
    // A dangling link counts as no file, as it does for JUCE.
    if (! settingsFile.exists() && earlierFile.exists())
    {
        const auto checked = checkSettingsFile (earlierFile);

        // Nothing of a file that fails is taken over, whether it was set aside or not.
        if (checked == earlierFile && earlierFile.existsAsFile() && ! copyWhole (earlierFile, settingsFile))
        {
            std::cerr << "Settings file " << settingsFile.getFullPathName() << " cannot be written; "
                      << "the settings stay in " << earlierFile.getFullPathName() << std::endl;
            return earlierFile;
        }
    }

    return checkSettingsFile (settingsFile);
}

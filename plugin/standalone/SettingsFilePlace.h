#pragma once

#include <juce_core/juce_core.h>

/** Where the Standalone keeps its settings: "Standalone.settings" in the
    product folder, beside the presets and the editor's size. */
juce::File getStandaloneSettingsFile();

/** Where earlier versions kept them: JUCE's place for the options they used
    (~/.config/Quillon KT-40 Compressor.settings on Linux, and
    %APPDATA%\~\.config\Quillon KT-40 Compressor.settings on Windows). */
juce::File getEarlierStandaloneSettingsFile();

/**
    The file the Standalone reads its settings from and saves them to.
    settingsFile passes checkSettingsFile and is used. When it does not exist
    and earlierFile does, earlierFile passes the same check (and is set aside
    when it fails) and its bytes become settingsFile, so it is read once; it
    stays where it is, for an earlier version. When settingsFile cannot be
    written (its folder cannot be made), earlierFile is used where it was.
*/
juce::File chooseSettingsFile (const juce::File& settingsFile, const juce::File& earlierFile);

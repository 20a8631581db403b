#include "SettingsFileCheck.h"

#include "framework/StateDocumentParser.h"

#include <iostream>

static juce::String problemWith (const juce::File& settingsFile)
{
    const auto parsed = quillon::parseStateDocumentFile (settingsFile, maxStandaloneSettingsFileBytes);

    if (parsed.xml == nullptr)
        return parsed.error;

    // JUCE would read another document as no settings and later write over it.
    if (! parsed.xml->hasTagName ("PROPERTIES"))
        return "not a settings file";

    // JUCE parses a value that starts as XML does when it is read (the audio
    // setup) and each time the file is saved: such a value passes the same checks.
    for (auto* value : parsed.xml->getChildWithTagNameIterator ("VALUE"))
    {
        const auto text = value->getStringAttribute ("val");

        if (text.trimStart().startsWithChar ('<') && quillon::parseStateDocument (text).xml == nullptr)
            return "a value that is not a readable document";
    }

    return {};
}

// "<name>.unreadable", then "<name>.unreadable-2" and on: an older one is never replaced.
static juce::File asideName (const juce::File& settingsFile)
{
    const auto base = settingsFile.getFullPathName() + ".unreadable";
    juce::File aside (base);

    for (int number = 2; aside.exists() || aside.isSymbolicLink(); ++number)
        aside = juce::File (base + "-" + juce::String (number));

    return aside;
}

juce::File checkSettingsFile (const juce::File& settingsFile)
{
    // A dangling link counts as no file, as it does for JUCE.
    if (! settingsFile.exists())
        return settingsFile;

    const auto problem = problemWith (settingsFile);

    if (problem.isEmpty())
        return settingsFile;

    const auto aside = asideName (settingsFile);

    if (settingsFile.moveFileTo (aside))
    {
        std::cerr << "Settings file " << settingsFile.getFullPathName() << ": " << problem
                  << "; moved to " << aside.getFullPathName() << ", starting with default settings" << std::endl;
        return settingsFile;
    }

    // Another instance starting at the same time may have moved it first.
    if (! settingsFile.exists() && ! settingsFile.isSymbolicLink())
        return settingsFile;

    std::cerr << "Settings file " << settingsFile.getFullPathName() << ": " << problem
              << "; it cannot be moved aside, so the settings of this session are not saved" << std::endl;
    return {};
}

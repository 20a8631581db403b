#pragma once

#include <juce_core/juce_core.h>

namespace quillon
{

/**
    Where the per-user files of every framework product live: the maker folder
    under the user application-data folder (~/.config on Linux).

    The root can be replaced, so tests and tools never touch the user's real
    files.
*/
struct UserFolders
{
    /** The user application-data folder, or the replacement set below. */
    static juce::File getRoot();
    /** An empty file restores JUCE's user application-data folder. */
    static void setRoot (const juce::File&);

    static juce::File getMakerFolder() { return getRoot().getChildFile ("Quillon Audio"); }

    /** For tools that only read the per-user files (the renderer): folders
        that are missing stay missing instead of being made for the user. */
    static void setFoldersStayAsTheyAre (bool);
    static bool foldersStayAsTheyAre();
};

/** Writes the element as a text file in JUCE's default format (CR LF, 60-character wrap). */
bool writeXmlFile (const juce::XmlElement&, const juce::File&);

} // namespace quillon

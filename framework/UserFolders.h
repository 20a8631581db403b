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
};

/** Writes the element as a text file in JUCE's default format (CR LF, 60-character wrap). */
bool writeXmlFile (const juce::XmlElement&, const juce::File&);

} // namespace quillon

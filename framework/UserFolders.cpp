/*
 * Holds two process-wide settings, the root of the per-user files and the flag that leaves folders
 * alone, and writes XML elements to files.
 */
#include "UserFolders.h"

#include <atomic>

namespace quillon
{

namespace
{
    juce::File& rootOverride()
    {
        // Constructed on first use, so it is ready even for callers running during static
        // initialisation.
        static juce::File root;
        return root;
    }

    std::atomic<bool> readOnly { false };
}

juce::File UserFolders::getRoot()
{
    const auto& root = rootOverride();
    return root != juce::File() ? root
                                : juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
}

void UserFolders::setRoot (const juce::File& root)
{
    rootOverride() = root;
}

void UserFolders::setFoldersStayAsTheyAre (bool stay)
{
    readOnly = stay;
}

bool UserFolders::foldersStayAsTheyAre()
{
    return readOnly;
}

bool writeXmlFile (const juce::XmlElement& xml, const juce::File& file)
{
    return xml.writeTo (file);
}

} // namespace quillon

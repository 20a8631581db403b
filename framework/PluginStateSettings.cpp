/*
 * Keeps one XML element in Settings.txt in the product folder: reading creates a missing file
 * first and refreshes skinName, and writing replaces the whole file.
 */
#include "PluginState.h"
#include "RegularFile.h"
#include "StateDocumentParser.h"

namespace quillon
{

std::unique_ptr<juce::XmlElement> PluginState::readSettings()
{
    const auto file = productFolder.getChildFile ("Settings.txt");

    if (! file.existsAsFile())
        writeSettings (juce::XmlElement ("Settings"));

    // Null if the file cannot be read or parsed; skinName then stays unchanged.
    auto xml = parseStateDocumentFile (file, maxSettingsFileBytes).xml;

    if (xml != nullptr && xml->hasAttribute ("SkinName"))
        skinName = xml->getStringAttribute ("SkinName");

    return xml;
}

void PluginState::writeSettings (const juce::XmlElement& xml)
{
    const auto file = productFolder.getChildFile ("Settings.txt");
    file.deleteFile();
    writeXmlFile (xml, file);
}

} // namespace quillon

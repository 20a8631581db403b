#include "GuiSizeFile.h"
#include "RegularFile.h"
#include "StateDocumentParser.h"
#include "StateText.h"
#include "UserFolders.h"

namespace quillon
{

void GuiSizeFile::writeScale (const juce::File& productFolder, double scale)
{
    juce::XmlElement xml ("GUISize");
    xml.setAttribute ("scale", scale);
    writeXmlFile (xml, in (productFolder));
}

void GuiSizeFile::writeSize (const juce::File& productFolder, int width, int height)
{
    juce::XmlElement xml ("GUISize");
    xml.setAttribute ("width", width);
    xml.setAttribute ("height", height);
    writeXmlFile (xml, in (productFolder));
}

EditorSize GuiSizeFile::initialSize (const juce::File& productFolder, int hostWidth, int hostHeight,
                                     int baseWidth, int baseHeight, bool scaleMode, double currentScale)
{
    EditorSize size;

    if (hostWidth >= 1)
    {
        size.width = hostWidth;
        size.height = hostHeight;
        size.scale = (double) hostWidth / baseWidth;
        return size;
    }

    const auto xml = parseStateDocumentFile (in (productFolder), maxSettingsFileBytes).xml;

    if (xml == nullptr)
    {
        size.width = baseWidth / 2;
        size.height = baseHeight / 2;
        size.scale = 0.5;
        return size;
    }

    if (scaleMode)
    {
        size.scale = StateText::doubleAttribute (*xml, "scale", currentScale);
        size.width = (int) (baseWidth * size.scale);
        size.height = (int) (baseHeight * size.scale);
    }
    else
    {
        size.width = xml->getIntAttribute ("width", baseWidth);
        size.height = xml->getIntAttribute ("height", baseHeight);
        size.scale = (double) size.width / baseWidth;
    }

    return size;
}

} // namespace quillon

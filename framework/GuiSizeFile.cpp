/*
 * Stores an editor's size or scale as a small XML document in the product folder and works out the
 * size to open at. initialSize() takes the first source that is present: the host's size, then the
 * file, then half the base size. The host's and the file's sizes pass through withinLimits(),
 * which also corrects the scale when it has to change the width.
 */
#include "GuiSizeFile.h"
#include "RegularFile.h"
#include "StateDocumentParser.h"
#include "StateText.h"
#include "UserFolders.h"

#include <cmath>

namespace quillon
{

namespace
{
    // What the editor's corner allows: a third of the base size up to the
    // base size. A stored size beyond it (a damaged or hostile session or
    // file) would ask for a window, and its pixels, of any size.
    EditorSize withinLimits (EditorSize size, int baseWidth, int baseHeight)
    {
        const auto width = juce::jlimit (baseWidth / 3, baseWidth, size.width);
        const auto height = juce::jlimit (baseHeight / 3, baseHeight, size.height);

        // The scale follows the width alone. With a 900 x 600 base, a stored 1800 x 600 arrives
        // with scale 2.0 and leaves as 900 x 600 with scale 1.0; a change of height only leaves
        // the scale as it was.
        if (width != size.width)
            size.scale = (double) width / baseWidth;

        size.width = width;
        size.height = height;
        return size;
    }
}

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
        return withinLimits (size, baseWidth, baseHeight);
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
        // NaN compares false with both limits, so jlimit() would hand it on and the casts to int
        // below would be undefined.
        if (! std::isfinite (size.scale))
            size.scale = currentScale;
        size.scale = juce::jlimit (1.0 / 3.0, 1.0, size.scale);
        size.width = (int) (baseWidth * size.scale);
        size.height = (int) (baseHeight * size.scale);
    }
    else
    {
        // A file last written by writeScale() has no width or height, so the editor then opens at
        // the full base size with scale 1.0.
        size.width = xml->getIntAttribute ("width", baseWidth);
        size.height = xml->getIntAttribute ("height", baseHeight);
        size.scale = (double) size.width / baseWidth;
    }

    return withinLimits (size, baseWidth, baseHeight);
}

} // namespace quillon

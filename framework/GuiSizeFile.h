#pragma once

#include <juce_core/juce_core.h>

namespace quillon
{

/** The size an editor opens at, and the scale that goes with it. */
struct EditorSize
{
    int width = 0, height = 0;
    double scale = 0.5;
};

/**
    "GUISize.txt" in the product folder: the editor's last size, shared by all
    instances of the product. The host state's own size wins over it.
*/
struct GuiSizeFile
{
    static juce::File in (const juce::File& productFolder) { return productFolder.getChildFile ("GUISize.txt"); }

    /** Scale mode: <GUISize scale="..."/>. Write failures are ignored. */
    static void writeScale (const juce::File& productFolder, double scale);
    /** Size mode: <GUISize width="..." height="..."/>. */
    static void writeSize (const juce::File& productFolder, int width, int height);

    /**
        The opening size for an editor of base size baseWidth x baseHeight:
        the host state's size when it has one (hostWidth >= 1), else the file's,
        else half the base size at scale 0.5; whichever it is, held within
        the editor's limits (a third of the base size up to the base size).
    */
    static EditorSize initialSize (const juce::File& productFolder, int hostWidth, int hostHeight,
                                   int baseWidth, int baseHeight, bool scaleMode, double currentScale);
};

} // namespace quillon

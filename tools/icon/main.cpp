// kt40-icon: the Standalone's desktop icon, cut from the panel's own artwork:
// the threshold knob at three quarters on its patch of panel, in a rounded square.

#include "product/ui/PanelLayout.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdio>

namespace
{
    // Gives the exit code for failures while working, 1; wrong usage returns 2 in main().
    int fail (const juce::String& message)
    {
        std::fprintf (stderr, "kt40-icon: %s\n", message.toRawUTF8());
        return 1;
    }

    // Composes the icon at the artwork's own resolution and scales once at the end, so panel, knob
    // and rounded edge are all smoothed together.
    juce::Image drawIcon (const juce::Image& panel, const juce::Image& knobStrip, int size)
    {
        const auto knob = PanelLayout::thresholdKnob.toRect();
        // The strip holds its frames one below the other, so a frame's top is its index times this
        // height; with 100 frames, three quarters would be index 75.
        const auto frameHeight = knobStrip.getHeight() / PanelLayout::knobFrames;
        const auto frame = PanelLayout::knobFrames * 3 / 4;
        // The knob's ring and a margin of panel around it.
        const auto area = juce::Rectangle<int> (knob.getWidth(), knob.getWidth()).withCentre (knob.getCentre());

        // Starts out transparent, and the corners outside the rounded square stay so.
        juce::Image full (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
        {
            // The inner scope ends the drawing before the image is read for scaling.
            juce::Graphics g (full);
            juce::Path rounded;
            rounded.addRoundedRectangle (full.getBounds().toFloat(), (float) area.getWidth() * 0.16f);
            // Must come before the two draws, as a clip affects only what is drawn after it.
            g.reduceClipRegion (rounded);
            // Shifted by the area's origin, so the panel around the knob lands at 0, 0.
            g.drawImageAt (panel, -area.getX(), -area.getY());
            g.drawImage (knobStrip, knob.getX() - area.getX(), knob.getY() - area.getY(), knob.getWidth(), frameHeight,
                         0, frame * frameHeight, knobStrip.getWidth(), frameHeight);
        }

        return full.rescaled (size, size, juce::Graphics::highResamplingQuality);
    }
}

int main (int argc, char* argv[])
{
    if (argc != 4)
    {
        std::fprintf (stderr, "usage: kt40-icon ARTWORK_FOLDER SIZE OUTPUT.png\n");
        return 2;
    }

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    // An absolute path is taken as it is; a relative one starts from the working directory.
    const auto artwork = cwd.getChildFile (argv[1]);
    // Text that is not a number gives 0, which the range check below refuses.
    const auto size = juce::String (argv[2]).getIntValue();
    const auto output = cwd.getChildFile (argv[3]);

    const auto panel = juce::ImageFileFormat::loadFrom (artwork.getChildFile ("panelBackground.png"));
    const auto knobStrip = juce::ImageFileFormat::loadFrom (artwork.getChildFile ("thresholdKnobStrip.png"));
    if (! panel.isValid() || ! knobStrip.isValid())
        return fail ("cannot read the artwork in '" + juce::String (argv[1]) + "'");

    if (size < 16 || size > 1024)
        return fail ("the size must be 16 to 1024 pixels");

    // Encoded in memory first, so a failed encoding leaves an existing output file untouched.
    juce::MemoryOutputStream png;
    if (! juce::PNGImageFormat().writeImageToStream (drawIcon (panel, knobStrip, size), png)
        || ! output.replaceWithData (png.getData(), png.getDataSize()))
        return fail ("cannot write '" + output.getFullPathName() + "'");

    return 0;
}

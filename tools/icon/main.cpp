// kt40-icon: the Standalone's desktop icon, cut from the panel's own artwork:
// the threshold knob at three quarters on its patch of panel, in a rounded square.
// With "sidebar" for the size: the Windows installer's side picture, a strip of
// the panel around that knob, as the 24-bit BMP the installer takes.

#include "product/ui/PanelLayout.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdio>

namespace
{
    // Returns 1 so that main can print the message and leave in a single return statement; wrong
    // usage exits with 2 instead.
    int fail (const juce::String& message)
    {
        std::fprintf (stderr, "kt40-icon: %s\n", message.toRawUTF8());
        return 1;
    }

    /** The panel with the threshold knob at three quarters, its point `origin` at the top left of g. */
    void drawPanelWithKnob (juce::Graphics& g, const juce::Image& panel, const juce::Image& knobStrip,
                            juce::Point<int> origin)
    {
        // The strip stacks its frames from top to bottom, so one frame is the strip's height
        // divided by the frame count. The frame index rounds down: with 101 frames, 101 * 3 / 4
        // picks frame 75.
        const auto knob = PanelLayout::thresholdKnob.toRect();
        const auto frameHeight = knobStrip.getHeight() / PanelLayout::knobFrames;
        const auto frame = PanelLayout::knobFrames * 3 / 4;
        // Shifting both images by minus origin puts panel point `origin` at (0, 0), so the knob
        // keeps its place on the panel and whatever falls outside g is clipped away.
        g.drawImageAt (panel, -origin.x, -origin.y);
        g.drawImage (knobStrip, knob.getX() - origin.x, knob.getY() - origin.y, knob.getWidth(), frameHeight,
                     0, frame * frameHeight, knobStrip.getWidth(), frameHeight);
    }

    juce::Image drawIcon (const juce::Image& panel, const juce::Image& knobStrip, int size)
    {
        const auto knob = PanelLayout::thresholdKnob.toRect();
        // The knob's ring and a margin of panel around it.
        const auto area = juce::Rectangle<int> (knob.getWidth(), knob.getWidth()).withCentre (knob.getCentre());

        // Cleared to transparent, so the corners outside the rounded square stay see-through in
        // the PNG.
        juce::Image full (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
        {
            juce::Graphics g (full);
            juce::Path rounded;
            rounded.addRoundedRectangle (full.getBounds().toFloat(), (float) area.getWidth() * 0.16f);
            // The clip must be in place before drawing, since it only limits what is drawn
            // afterwards.
            g.reduceClipRegion (rounded);
            drawPanelWithKnob (g, panel, knobStrip, area.getPosition());
        }

        // Everything is composed at the artwork's own scale and resampled once, so panel and knob
        // stay aligned at every size.
        return full.rescaled (size, size, juce::Graphics::highResamplingQuality);
    }

    juce::Image drawSidebar (const juce::Image& panel, const juce::Image& knobStrip)
    {
        constexpr int width = 164, height = 314;
        const auto knob = PanelLayout::thresholdKnob.toRect();
        // Below the logo, whose lettering a strip this narrow would cut.
        constexpr int top = 100;
        const auto stripHeight = PanelLayout::height - top;
        // Gives the strip the output's proportions so that rescaling doesn't stretch it.
        // Multiplying first keeps the precision: a height of 628 gives 628 * 164 / 314 = 328,
        // where 164 / 314 alone would be 0.
        const auto stripWidth = stripHeight * width / height;
        const auto left = knob.getCentreX() - stripWidth / 2;

        juce::Image strip (juce::Image::RGB, stripWidth, stripHeight, true);
        {
            juce::Graphics g (strip);
            drawPanelWithKnob (g, panel, knobStrip, { left, top });
        }
        return strip.rescaled (width, height, juce::Graphics::highResamplingQuality);
    }

    /** Uncompressed, bottom-up rows padded to four bytes. */
    juce::MemoryBlock toBmp (const juce::Image& image)
    {
        // Rounds up to a multiple of four: 164 pixels take 492 bytes and need no padding, 165 take
        // 495 and become 496.
        const auto rowBytes = (image.getWidth() * 3 + 3) & ~3;
        const auto pixelBytes = rowBytes * image.getHeight();
        juce::MemoryOutputStream out;
        out.writeByte ('B');
        out.writeByte ('M');
        // The 14-byte file header and the 40-byte info header make 54, which is also the offset of
        // the pixels written below. The stream writes its integers little-endian, as BMP requires.
        out.writeInt (54 + pixelBytes);
        out.writeInt (0);
        out.writeInt (54);
        out.writeInt (40);
        out.writeInt (image.getWidth());
        // A positive height declares the rows bottom-up, so the loop below must start at the last
        // row.
        out.writeInt (image.getHeight());
        out.writeShort (1);
        out.writeShort (24);
        out.writeInt (0);
        out.writeInt (pixelBytes);
        out.writeInt (2835); // 72 dpi
        out.writeInt (2835);
        out.writeInt (0);
        out.writeInt (0);
        for (int y = image.getHeight(); --y >= 0;)
        {
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                // BMP stores each pixel as blue, green, red.
                out.writeByte ((char) c.getBlue());
                out.writeByte ((char) c.getGreen());
                out.writeByte ((char) c.getRed());
            }
            for (int pad = image.getWidth() * 3; pad < rowBytes; ++pad)
                out.writeByte (0);
        }
        return out.getMemoryBlock();
    }
}

int main (int argc, char* argv[])
{
    if (argc != 4)
    {
        std::fprintf (stderr, "usage: kt40-icon ARTWORK_FOLDER SIZE OUTPUT.png\n"
                              "       kt40-icon ARTWORK_FOLDER sidebar OUTPUT.bmp\n");
        return 2;
    }

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto artwork = cwd.getChildFile (argv[1]);
    // Text without a leading number, such as "sidebar", gives 0, so that word has to be handled
    // before the range check.
    const auto size = juce::String (argv[2]).getIntValue();
    const auto output = cwd.getChildFile (argv[3]);

    const auto panel = juce::ImageFileFormat::loadFrom (artwork.getChildFile ("panelBackground.png"));
    const auto knobStrip = juce::ImageFileFormat::loadFrom (artwork.getChildFile ("thresholdKnobStrip.png"));
    if (! panel.isValid() || ! knobStrip.isValid())
        return fail ("cannot read the artwork in '" + juce::String (argv[1]) + "'");

    if (juce::String (argv[2]) == "sidebar")
    {
        const auto bmp = toBmp (drawSidebar (panel, knobStrip));
        if (! output.replaceWithData (bmp.getData(), bmp.getSize()))
            return fail ("cannot write '" + output.getFullPathName() + "'");
        return 0;
    }

    if (size < 16 || size > 1024)
        return fail ("the size must be 16 to 1024 pixels");

    // The PNG is encoded in memory first, so a failed encoding leaves an existing output file
    // untouched.
    juce::MemoryOutputStream png;
    if (! juce::PNGImageFormat().writeImageToStream (drawIcon (panel, knobStrip, size), png)
        || ! output.replaceWithData (png.getData(), png.getDataSize()))
        return fail ("cannot write '" + output.getFullPathName() + "'");

    return 0;
}

/*
 * Checks the pictures the generator draws against the PNG bytes embedded in the binary, and both
 * against the panel's layout. The tests share one set of drawn pictures, made on first use, and
 * fetch embedded bytes through PanelArtwork::findEmbedded. The last test also runs the real
 * background decoding and waits for it to end.
 */
#include "tools/artwork/Artwork.h"
#include "product/ui/PanelArtwork.h"
#include "product/ui/PanelLayout.h"

#include <gtest/gtest.h>

namespace
{
    // Names carry no "_png" suffix here; the lookups add it. A frameHeight of 0 means the picture
    // is not a knob strip.
    struct Expected { const char* name; int width, height; bool alpha; int frameHeight; };

    const Expected expected[] = {
        { "panelBackground",    1600, 665,   false, 0 },
        { "inputGainKnobStrip", 128,  14336, true,  112 },
        { "thdKnobStrip",       128,  14336, true,  112 },
        { "thresholdKnobStrip", 213,  24320, true,  190 },
        { "makeUpKnobStrip",    213,  24320, true,  190 },
        { "bypassOff", 130, 52, false, 0 }, { "bypassOver", 130, 52, false, 0 }, { "bypassOn", 130, 52, false, 0 },
        { "initOff", 130, 52, false, 0 },   { "initOver", 130, 52, false, 0 },   { "initOn", 130, 52, false, 0 },
        { "saveOff", 130, 52, false, 0 },   { "saveOver", 130, 52, false, 0 },   { "saveOn", 130, 52, false, 0 },
        { "previousOff", 54, 54, false, 0 }, { "previousOver", 54, 54, false, 0 }, { "previousOn", 54, 54, false, 0 },
        { "nextOff", 54, 54, false, 0 },    { "nextOver", 54, 54, false, 0 },    { "nextOn", 54, 54, false, 0 },
        { "modeSwitchOff", 112, 42, false, 0 }, { "modeSwitchOn", 112, 42, false, 0 },
    };

    /** The embedded PNG of a picture, by its name. */
    juce::MemoryBlock embedded (const juce::String& name)
    {
        // An unknown name gives an empty block, so a missing picture fails the size check or the
        // comparison instead of being read through null.
        int size = 0;
        const auto* data = PanelArtwork::findEmbedded ((name + "_png").toRawUTF8(), size);
        return data != nullptr ? juce::MemoryBlock (data, (size_t) size) : juce::MemoryBlock();
    }

    const std::vector<artwork::Picture>& drawn()
    {
        // Drawn once per process and returned by reference, because several tests loop over the
        // whole set.
        static const auto pictures = artwork::drawAll();
        return pictures;
    }
}

TEST (Artwork, EveryPictureHasItsSizeFormatAndLayout)
{
    ASSERT_EQ (drawn().size(), std::size (expected)) << "fonts-dejavu-core must be installed";

    for (const auto& e : expected)
    {
        const auto png = embedded (e.name);
        // The PNG signature takes 8 bytes and the whole IHDR chunk 25, so 33 bytes cover the
        // highest offset read below, 28.
        ASSERT_GT (png.getSize(), 33u) << e.name;
        const auto* bytes = static_cast<const juce::uint8*> (png.getData());

        // IHDR: width, height, bit depth 8, colour type 2 (RGB) or 6 (RGBA), no interlacing.
        EXPECT_EQ (juce::ByteOrder::bigEndianInt (bytes + 16), (juce::uint32) e.width) << e.name;
        EXPECT_EQ (juce::ByteOrder::bigEndianInt (bytes + 20), (juce::uint32) e.height) << e.name;
        EXPECT_EQ (bytes[24], 8) << e.name;
        EXPECT_EQ (bytes[25], e.alpha ? 6 : 2) << e.name;
        EXPECT_EQ (bytes[28], 0) << e.name;

        // The cache is keyed by the data's address: give it the embedded bytes themselves.
        int size = 0;
        // The block in png is a copy that is freed after each round; a later copy could land at
        // the same address and get the earlier picture from the cache.
        const auto* data = PanelArtwork::findEmbedded ((juce::String (e.name) + "_png").toRawUTF8(), size);
        const auto image = juce::ImageCache::getFromMemory (data, size);
        EXPECT_EQ (image.getBounds(), juce::Rectangle<int> (e.width, e.height)) << e.name;
        if (e.frameHeight > 0)
        {
            // For example, 128 frames of 112 pixels make the 14336 of the two small knobs.
            EXPECT_EQ (e.height, PanelLayout::knobFrames * e.frameHeight) << e.name;
        }
    }
}

TEST (Artwork, CommittedFilesAreWhatTheGeneratorDraws)
{
    // The embedded bytes come from resources/artwork; a change to the drawing code must come with new files.
    for (const auto& picture : drawn())
    {
        // The comparison is byte for byte, so a change in the PNG encoding fails it just as a
        // changed pixel does.
        const auto png = artwork::encodePng (picture.image);
        EXPECT_TRUE (png == embedded (picture.name)) << picture.name << ": run kt40-artwork resources/artwork";
    }
}

TEST (Artwork, KnobStripsRunFromStartToEnd)
{
    for (const auto& picture : drawn())
    {
        if (! picture.name.endsWith ("KnobStrip"))
            continue;

        const auto frameH = picture.image.getHeight() / PanelLayout::knobFrames;
        // The clipped image refers to the strip's own pixels, so taking a frame copies none of
        // them.
        auto frame = [&] (int k) { return picture.image.getClippedImage ({ 0, k * frameH, picture.image.getWidth(), frameH }); };

        // Each frame differs from the next: the pointer and the ring move with the value.
        int changed = 0;
        // Steps of 21 give k = 0, 21, 42, 63, 84, 105 and 126, the seven pairs counted below. The
        // last pair compares frames 126 and 127, the end of the strip.
        for (int k = 0; k + 1 < PanelLayout::knobFrames; k += 21)
        {
            const auto a = frame (k), b = frame (k + 1);
            bool differs = false;
            // Looks at every second pixel in both directions and stops at the first difference.
            for (int y = 0; y < frameH && ! differs; y += 2)
                for (int x = 0; x < picture.image.getWidth() && ! differs; x += 2)
                    differs = a.getPixelAt (x, y) != b.getPixelAt (x, y);
            changed += differs ? 1 : 0;
        }
        EXPECT_EQ (changed, 7) << picture.name;

        // Corners stay clear so the panel shows through.
        EXPECT_EQ (frame (0).getPixelAt (0, 0).getAlpha(), 0) << picture.name;
    }
}

TEST (Artwork, BackgroundIsOpaqueAndThePanelNeverShowsThrough)
{
    // Relies on drawAll putting the background first; the name check stops the test if that order
    // changes.
    const auto& background = drawn().front();
    ASSERT_EQ (background.name, "panelBackground");
    EXPECT_FALSE (background.image.hasAlphaChannel());
    EXPECT_EQ (background.image.getBounds(), juce::Rectangle<int> (PanelLayout::width, PanelLayout::height));
}

TEST (Artwork, IdenticalPicturesAreEmbeddedAndDecodedOnceUnderBothNames)
{
    int thresholdSize = 0, makeUpSize = 0, unknownSize = 0;
    const auto* threshold = PanelArtwork::findEmbedded ("thresholdKnobStrip_png", thresholdSize);
    const auto* makeUp = PanelArtwork::findEmbedded ("makeUpKnobStrip_png", makeUpSize);
    ASSERT_NE (threshold, nullptr);
    // Compares addresses, not contents: the alias must lead to the very same embedded bytes.
    EXPECT_EQ (makeUp, threshold);
    EXPECT_EQ (makeUpSize, thresholdSize);
    EXPECT_EQ (PanelArtwork::findEmbedded ("missing_png", unknownSize), nullptr);
    EXPECT_EQ (unknownSize, 0);

    // A local instance starts its own two workers, so the result does not depend on a shared
    // holder elsewhere.
    PanelArtwork artwork;
    artwork.waitUntilDecoded();
    for (const auto& e : expected)
        EXPECT_TRUE (artwork.getIfDecoded ((juce::String (e.name) + "_png").toRawUTF8()).isValid()) << e.name;
    // Image equality means shared pixel data, so two separate decodes of the same bytes would fail
    // here.
    EXPECT_TRUE (artwork.getIfDecoded ("makeUpKnobStrip_png") == artwork.getIfDecoded ("thresholdKnobStrip_png"))
        << "one decoded picture for both knobs";
    EXPECT_FALSE (artwork.getIfDecoded ("missing_png").isValid());
}

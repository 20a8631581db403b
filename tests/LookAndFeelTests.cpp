/*
 * Checks the default style and the Boost style derived from it, partly by asking for colours,
 * fonts and sizes, partly by drawing into an offscreen image and probing single pixels. The
 * drawing methods are called directly with the state to show, so no window or mouse is involved.
 * Probes rely on the image starting fully transparent: any alpha found was put there by the style.
 * Components that are given a style with setLookAndFeel have it taken off again before the test
 * ends.
 */
#include "ProcessorHarness.h"

#include "framework/KestrelDefaultLookAndFeel.h"
#include "product/ui/BoostLookAndFeel.h"

#include <gtest/gtest.h>

using quillon::KestrelDefaultLookAndFeel;

namespace
{
    // The accents of the default style and of Boost, in that order.
    const juce::Colour gold (0xffe5cc84), grey (0xffd3d3d3);

    /** Renders fn into a transparent ARGB image of the given size. */
    template <typename Fn>
    juce::Image render (int w, int h, Fn&& fn)
    {
        // The last argument clears the image, so a pixel that nothing drew on has alpha 0.
        juce::Image image (juce::Image::ARGB, w, h, true);
        juce::Graphics g (image);
        fn (g);
        return image;
    }

    // Allows 2 steps per channel, alpha included, because blending and premultiplied storage round
    // the values.
    bool near (juce::Colour a, juce::Colour b)
    {
        constexpr int tolerance = 2;
        return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
               && std::abs (a.getBlue() - b.getBlue()) <= tolerance && std::abs (a.getAlpha() - b.getAlpha()) <= tolerance;
    }

    std::string describe (juce::Colour c) { return c.toDisplayString (true).toStdString(); }
}

TEST (LookAndFeel, ColourTablesOfBothStyles)
{
    KestrelDefaultLookAndFeel kestrel;
    BoostLookAndFeel boost;

    struct Case { const juce::LookAndFeel* laf; int id; juce::uint32 argb; };
    // Compared exactly, alpha included: 0x80e5cc84 is the gold accent at about half opacity.
    // Boost's second accent is fully transparent, which the Colour2 cases further down depend on.
    const Case cases[] = {
        { &kestrel, KestrelDefaultLookAndFeel::accentColourId,       0xffe5cc84 },
        { &kestrel, KestrelDefaultLookAndFeel::secondAccentColourId, 0xffe5cc84 },
        { &kestrel, juce::Slider::rotarySliderFillColourId,          0x80e5cc84 },
        { &kestrel, juce::Label::textColourId,                       0xcce5cc84 },
        { &kestrel, juce::ScrollBar::backgroundColourId,             0x66e5cc84 },
        { &kestrel, juce::TooltipWindow::backgroundColourId,         0xff333333 },
        { &kestrel, KestrelDefaultLookAndFeel::modulationArcColourId, 0xffe5cc84 },
        { &boost,   KestrelDefaultLookAndFeel::accentColourId,       0xffd3d3d3 },
        { &boost,   KestrelDefaultLookAndFeel::secondAccentColourId, 0x00000000 },
        { &boost,   juce::TextButton::buttonOnColourId,              0xffe5cc84 },
        { &boost,   juce::PopupMenu::backgroundColourId,             juce::Colours::black.brighter (0.2f).getARGB() },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.laf->findColour (c.id).getARGB(), c.argb) << std::hex << c.id;
}

TEST (LookAndFeel, TextButtonFontsFollowTheHeight)
{
    KestrelDefaultLookAndFeel kestrel;
    BoostLookAndFeel boost;
    juce::TextButton button;

    struct Case { juce::LookAndFeel_V4* laf; int height; float font; };
    // At 20 pixels the fonts are 0.6 and 0.7 of the height, 12 and 14. The larger buttons stay
    // below that share: 0.6 * 40 would be 24, not 15, and 0.7 * 52 would be 36.4, not 30.
    for (const auto& c : { Case { &kestrel, 40, 15.0f }, Case { &kestrel, 20, 12.0f }, Case { &boost, 52, 30.0f }, Case { &boost, 20, 14.0f } })
        EXPECT_FLOAT_EQ (c.laf->getTextButtonFont (button, c.height).getHeight(), c.font) << c.height;
}

TEST (LookAndFeel, PressedButtonOutlineAndText)
{
    // Outline at the top edge, text in the middle: highlighted and down, down wins.
    for (const auto boostStyle : { false, true })
    {
        KestrelDefaultLookAndFeel kestrel;
        BoostLookAndFeel boost;
        auto& laf = boostStyle ? (KestrelDefaultLookAndFeel&) boost : kestrel;
        const auto accent = boostStyle ? grey : gold;

        juce::TextButton button ("MMMMMMMM");
        button.setLookAndFeel (&laf);
        button.setSize (200, 40);
        const auto image = render (200, 40, [&] (juce::Graphics& g)
        {
            // The two flags are highlighted and down. Both are set, so a style that tested
            // highlighted first would give other colours.
            laf.drawButtonBackground (g, button, juce::Colours::red, true, true);
            laf.drawButtonText (g, button, true, true);
        });

        EXPECT_PRED2 (near, image.getPixelAt (100, 0), accent.darker (0.4f)) << describe (image.getPixelAt (100, 0));

        // The text colour: the most opaque pixel in the text's rows.
        juce::Colour strongest;
        // Glyph edges are only partly covered, so a fully covered pixel shows the true colour. The
        // search stays 20 pixels from the sides and 12 from the top and bottom, which keeps the
        // outline out of it.
        for (int x = 20; x < 180; ++x)
            for (int y = 12; y < 28; ++y)
                if (image.getPixelAt (x, y).getAlpha() > strongest.getAlpha())
                    strongest = image.getPixelAt (x, y);
        EXPECT_PRED2 (near, strongest, accent.brighter (0.6f)) << describe (strongest);
        button.setLookAndFeel (nullptr);
    }
}

TEST (LookAndFeel, RingOrSmallKnobByRadius)
{
    KestrelDefaultLookAndFeel laf;
    juce::Slider slider;
    slider.setLookAndFeel (&laf);
    // Angles run clockwise from twelve o'clock: 216 to 504 degrees, a travel of 288 that leaves a
    // gap at the bottom.
    const auto start = juce::MathConstants<float>::pi * 1.2f, end = juce::MathConstants<float>::pi * 2.8f;

    // Only the ring reaches the outer tenth of the radius; the small knob's circle stays inside 0.85 of it.
    for (const auto& [size, ring] : { std::pair { 30, false }, std::pair { 31, false }, std::pair { 32, true } })
    {
        slider.setSize (size, size);
        const auto image = render (size, size, [&] (juce::Graphics& g) { laf.drawRotarySlider (g, 0, 0, size, size, 0.3f, start, end, slider); });

        // The halving is in integers, so sizes 30 and 31 both give a radius of 10 and 32 gives 11.
        // That step is where the ring takes over from the small knob.
        const auto radius = (float) (size / 2 - 5);
        int outer = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
            {
                // Measured from the pixel's centre, hence the added half.
                const auto distance = std::hypot ((float) x + 0.5f - (float) size * 0.5f, (float) y + 0.5f - (float) size * 0.5f);
                // For size 32 this is the band from 10.12 to 11 pixels. The alpha limit ignores
                // faint traces of antialiasing.
                if (distance >= radius * 0.92f && distance <= radius && image.getPixelAt (x, y).getAlpha() > 20)
                    ++outer;
            }

        EXPECT_EQ (outer > 0, ring) << size << " pixels: " << outer;
    }

    slider.setLookAndFeel (nullptr);
}

TEST (LookAndFeel, UniKnobsFillFromTheMiddle)
{
    KestrelDefaultLookAndFeel laf;
    juce::Slider slider;
    slider.setLookAndFeel (&laf);
    slider.setSize (100, 100);
    // A travel of 270 degrees from 225 to 495, with its middle at 360, straight up.
    const auto start = juce::MathConstants<float>::pi * 1.25f, end = juce::MathConstants<float>::pi * 2.75f;

    // Probe the ring at eleven o'clock, just before the middle of the travel.
    const auto probeAngle = juce::MathConstants<float>::twoPi - juce::MathConstants<float>::pi / 6.0f;
    // The probe lies at 330 degrees, about 0.39 of the travel. With a ring radius of 39 that is
    // pixel (30, 16); the cosine is subtracted because y grows downwards.
    const auto px = (int) (50.0f + 39.0f * std::sin (probeAngle)), py = (int) (50.0f - 39.0f * std::cos (probeAngle));

    auto fillAtProbe = [&] (bool uni, float value)
    {
        // Set on every call, so no case inherits the mode of the one before.
        slider.getProperties().set ("uni", uni);
        const auto image = render (100, 100, [&] (juce::Graphics& g) { laf.drawRotarySlider (g, 0, 0, 100, 100, value, start, end, slider); });
        return image.getPixelAt (px, py).getAlpha();
    };

    // In degrees: 0.6 is 387, so a fill from 225 covers the probe at 330. With uni the fill starts
    // at 360: 0.2 is 279 and covers the probe going back, while 0.8 is 441 and leads away from it.
    EXPECT_GT (fillAtProbe (false, 0.6f), 150) << "from the start, the value passes the probe";
    EXPECT_LT (fillAtProbe (true, 0.5f), 60) << "from the middle to the middle is no segment";
    EXPECT_GT (fillAtProbe (true, 0.2f), 150) << "from the middle back down covers the probe";
    EXPECT_LT (fillAtProbe (true, 0.8f), 60) << "from the middle up does not";
    slider.setLookAndFeel (nullptr);
}

TEST (LookAndFeel, PopupItemHeights)
{
    KestrelDefaultLookAndFeel kestrel;
    int w = 0, h = 0;
    kestrel.getIdealPopupMenuItemSize ("Midi Learn", false, 10, w, h);
    EXPECT_EQ (h, 40);
    kestrel.getIdealPopupMenuItemSize ("", true, 10, w, h);
    EXPECT_EQ (h, 40) << "separators take a full item";

    // Built outside any processor, so nothing has set its ownerState and the height falls back to
    // the one for ratio 1.
    BoostLookAndFeel orphan;
    orphan.getIdealPopupMenuItemSize ("Midi Learn", false, 10, w, h);
    EXPECT_EQ (h, 38) << "no owner state";

    testing_support::Harness harness;
    auto& state = harness.processor->state;
    auto& boost = state.getLookAndFeel();
    ASSERT_NE (dynamic_cast<BoostLookAndFeel*> (&boost), nullptr) << "the processor installs the product style";
    EXPECT_EQ (boost.ownerState, &state);

    // Height follows the ratio, 38 * 0.5 = 19, but not without limit: at ratio 2 it is 48 rather
    // than 76.
    for (const auto& [ratio, height] : { std::pair { 0.5, 19 }, std::pair { 1.0, 38 }, std::pair { 2.0, 48 } })
    {
        // The style has to pick up the new ratio at the next call, without being created again.
        state.setProperty ("uiRatio", ratio);
        boost.getIdealPopupMenuItemSize ("Midi Learn", false, 10, w, h);
        EXPECT_EQ (h, height) << ratio;
        EXPECT_GT (w, 2 * h);
    }
}

// The first value divided by the second, rounded down but never below one: 25 / 10 gives 2, and 9
// / 10 would give 0 but counts as 1.
TEST (LookAndFeel, LabelLineCounts)
{
    EXPECT_EQ (KestrelDefaultLookAndFeel::labelLineCount (25.0f, 10.0f), 2);
    EXPECT_EQ (KestrelDefaultLookAndFeel::labelLineCount (9.0f, 10.0f), 1);
    EXPECT_EQ (KestrelDefaultLookAndFeel::labelLineCount (30.0f, 10.0f), 3);
}

TEST (LookAndFeel, CornerResizerDrawsFourStrokes)
{
    KestrelDefaultLookAndFeel kestrel;
    BoostLookAndFeel boost;

    struct Case { KestrelDefaultLookAndFeel* laf; bool over; juce::Colour colour; };
    for (const auto& c : { Case { &kestrel, false, juce::Colour (0xff555555) }, Case { &kestrel, true, gold },
                           Case { &boost, false, grey }, Case { &boost, true, juce::Colour (0xffff4500) } })
    {
        const auto image = render (100, 100, [&] (juce::Graphics& g) { c.laf->drawCornerResizer (g, 100, 100, c.over, false); });

        // Walk the main diagonal: every stroke crosses it once.
        int strokes = 0;
        auto inside = false;
        juce::Colour strongest;
        for (int i = 0; i < 100; ++i)
        {
            const auto p = image.getPixelAt (i, i);
            const auto covered = p.getAlpha() > 128;
            // Counts only the step from uncovered to covered, so a stroke several pixels wide
            // counts once. Alphas of 0, 200, 255, 0, 200 make two strokes.
            strokes += covered && ! inside ? 1 : 0;
            inside = covered;
            if (p.getAlpha() > strongest.getAlpha())
                strongest = p;
        }

        EXPECT_EQ (strokes, 4);
        EXPECT_PRED2 (near, strongest, c.colour) << describe (strongest);
    }
}

TEST (LookAndFeel, BoostTogglesGlowFillAndHideTheirOutline)
{
    BoostLookAndFeel laf;
    juce::ToggleButton button ("Limit");
    button.setLookAndFeel (&laf);
    button.setSize (120, 52);

    // Changes the state without notifying, so only the drawing is exercised. The button's
    // properties are read from the button itself, and each case below sets its own before calling
    // this.
    auto draw = [&] (bool on, bool highlighted)
    {
        button.setToggleState (on, juce::dontSendNotification);
        return render (120, 52, [&] (juce::Graphics& g) { laf.drawToggleButton (g, button, highlighted, false); });
    };

    const auto on = draw (true, false);
    EXPECT_PRED2 (near, on.getPixelAt (10, 10), gold) << "filled with the button-on colour";
    EXPECT_EQ (on.getPixelAt (0, 0).getAlpha(), 0) << "inset by 2";

    const auto off = draw (false, false);
    // The middle of the top edge, two pixels down, where the inset rectangle begins.
    EXPECT_PRED2 (near, off.getPixelAt (60, 2), gold) << "1-pixel outline at the inset";

    button.getProperties().set ("HideOutline", true);
    const auto hidden = draw (false, true);
    // The glow may reach this pixel, so it need not be empty, only well short of an opaque
    // outline.
    EXPECT_EQ (hidden.getPixelAt (60, 2).getAlpha() > 200, false) << "no outline";
    EXPECT_GT (hidden.getPixelAt (60, 26).getAlpha(), 0) << "but the glow behind the text";
    // Removed so that the next case differs from the plain one by Colour2 alone.
    button.getProperties().remove ("HideOutline");

    button.getProperties().set ("Colour2", true);
    const auto colour2 = draw (false, true);
    EXPECT_EQ (colour2.getPixelAt (6, 26).getAlpha(), 0) << "the second accent is transparent: no glow";

    juce::TextButton textButton ("Save");
    textButton.setSize (100, 40);
    textButton.getProperties().set ("Colour2", true);
    // The style is passed the button directly, so this one needs no setLookAndFeel. The background
    // colour is transparent too, which leaves the outline as what the probe looks for.
    const auto outline = render (100, 40, [&] (juce::Graphics& g) { laf.drawButtonBackground (g, textButton, {}, false, false); });
    EXPECT_EQ (outline.getPixelAt (50, 1).getAlpha(), 0) << "transparent outline";
    button.setLookAndFeel (nullptr);
}

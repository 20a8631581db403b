/*
 * Renders the panel's pictures with JUCE drawing calls; the only files read are two fonts. drawAll
 * is the entry: it returns an empty list if a font is missing, then paints the background, the
 * knob strips and the button faces. The helpers share one font pair, loaded on first use, and
 * paint back to front, so the order of calls decides what covers what. Knob angles and ring radii
 * tie the strips to the scale marks on the background. drawContactSheet sorts finished pictures by
 * name, and encodePng turns an image into bytes.
 */
#include "Artwork.h"

#include "product/ui/PanelLayout.h"

namespace artwork
{
namespace
{
    namespace colours
    {
        const juce::Colour panelTop { 0xff2c3442 }, panelBottom { 0xff1c212b }, plate { 0xff262d3a },
                           barTop { 0xff171b22 }, barBottom { 0xff0f1217 }, well { 0xff0b0d11 },
                           caption { 0xffcfd4dc }, scale { 0xff8a93a4 }, edge { 0xff3b4353 },
                           yellow { 0xfff5c63a }, amber { 0xffe8961c }, groove { 0xff12151b };
    }

    struct Fonts
    {
        juce::Typeface::Ptr regular, bold;
        bool ok() const { return regular != nullptr && bold != nullptr; }
    };

    // Returns nullptr for an unreadable or empty file, which Fonts::ok later turns into one
    // yes-or-no answer.
    juce::Typeface::Ptr loadTypeface (const char* path)
    {
        juce::MemoryBlock data;
        if (! juce::File (path).loadFileAsData (data) || data.isEmpty())
            return nullptr;
        return juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
    }

    // Loaded from Debian's fonts-dejavu-core by path, so no font lookup can vary between machines.
    const Fonts& fonts()
    {
        // Loaded on the first call and kept for the rest of the run. A failed load is kept too, so
        // installing the fonts helps only from the next run.
        static const Fonts f { loadTypeface ("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"),
                               loadTypeface ("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf") };
        return f;
    }

    // Needs both typefaces loaded: drawAll tests that before it draws, and drawContactSheet relies
    // on getting drawAll's pictures. Spacing is a share of the height, so 0.35 at height 30 adds
    // 10.5 pixels per letter.
    juce::Font font (float height, bool bold = false, float spacing = 0.0f)
    {
        return juce::Font (bold ? fonts().bold : fonts().regular).withHeight (height).withExtraKerningFactor (spacing);
    }

    void text (juce::Graphics& g, const juce::String& s, juce::Rectangle<float> area, juce::Font f, juce::Colour c,
               juce::Justification j = juce::Justification::centred)
    {
        g.setFont (f);
        g.setColour (c);
        g.drawText (s, area, j, false);
    }

    /** A point at a knob angle (0 at twelve o'clock, clockwise) and radius. */
    juce::Point<float> polar (juce::Point<float> centre, float radius, float angle)
    {
        // Image y grows downwards, hence the minus: angle 0 gives (x, y - radius), and pi / 2
        // gives (x + radius, y). Path::addCentredArc counts angles the same way, so dots and arcs
        // line up.
        return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
    }

    // The travel is 270 degrees, from -135 to +135, with a 90 degree gap at the bottom. Pointer,
    // rings and the background's end marks share this pair, so a change moves them together.
    constexpr float knobStart = -0.75f * juce::MathConstants<float>::pi;
    constexpr float knobEnd = 0.75f * juce::MathConstants<float>::pi;

    //==========================================================================
    void drawKnobBody (juce::Graphics& g, juce::Point<float> c, float radius, float angle)
    {
        // Soft drop shadow.
        for (int i = 8; i > 0; --i)
        {
            // Eight faint discs overlap, the largest first and 8 pixels wider than the knob on
            // each side. Where all of them overlap, the black adds up to 1 - 0.95^8, about 34 %,
            // and it thins out towards the edge.
            g.setColour (juce::Colours::black.withAlpha (0.05f));
            g.fillEllipse (juce::Rectangle<float> (radius * 2.0f + (float) i * 2.0f, radius * 2.0f + (float) i * 2.0f).withCentre (c.translated (0.0f, 4.0f)));
        }

        // Machined metal: a darker skirt, then the face with a light from the upper left.
        const auto skirt = juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (c);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff5b6373), c.x, c.y - radius,
                                                 juce::Colour (0xff181b22), c.x, c.y + radius, false));
        g.fillEllipse (skirt);

        const auto faceRadius = radius * 0.86f;
        const auto face = juce::Rectangle<float> (faceRadius * 2.0f, faceRadius * 2.0f).withCentre (c);
        juce::ColourGradient metal (juce::Colour (0xff6e7788), c.x - faceRadius * 0.5f, c.y - faceRadius * 0.6f,
                                    juce::Colour (0xff262a33), c.x + faceRadius * 0.7f, c.y + faceRadius * 0.8f, true);
        metal.addColour (0.55, juce::Colour (0xff3d4350));
        g.setGradientFill (metal);
        g.fillEllipse (face);

        // Fine concentric machining rings.
        for (auto r = faceRadius * 0.15f; r < faceRadius; r += 2.0f)
        {
            // The whole part of r picks the stronger rings. A knob of radius 38 starts at 4.9, so
            // the whole parts run 4, 6, 8, 10 and every second ring is stronger; a start with an
            // odd whole part would give no stronger ring.
            g.setColour (juce::Colours::white.withAlpha (((int) r % 4 == 0) ? 0.035f : 0.015f));
            g.drawEllipse (juce::Rectangle<float> (r * 2.0f, r * 2.0f).withCentre (c), 0.8f);
        }

        g.setColour (juce::Colours::white.withAlpha (0.18f));
        juce::Path rim;
        rim.addCentredArc (c.x, c.y, faceRadius, faceRadius, 0.0f, -2.2f, 0.6f, true);
        g.strokePath (rim, juce::PathStrokeType (1.2f));
        g.setColour (juce::Colours::black.withAlpha (0.5f));
        g.drawEllipse (skirt, 1.0f);

        // Pointer dot with a small halo.
        const auto dot = polar (c, faceRadius * 0.72f, angle);
        const auto dotRadius = juce::jmax (3.0f, radius * 0.09f);
        g.setColour (colours::yellow.withAlpha (0.25f));
        g.fillEllipse (juce::Rectangle<float> (dotRadius * 3.2f, dotRadius * 3.2f).withCentre (dot));
        g.setGradientFill (juce::ColourGradient (juce::Colours::white, dot.x - dotRadius * 0.4f, dot.y - dotRadius * 0.4f,
                                                 colours::yellow, dot.x + dotRadius, dot.y + dotRadius, true));
        g.fillEllipse (juce::Rectangle<float> (dotRadius * 2.0f, dotRadius * 2.0f).withCentre (dot));
    }

    void strokeArc (juce::Graphics& g, juce::Point<float> c, float radius, float from, float to, float thickness, juce::Colour colour)
    {
        // An arc without length is skipped, rounded caps included: in frame 0 of a clockwise ring
        // both angles are knobStart, and no yellow shows. Otherwise the ends may come in either
        // order, as they do when a knob stands left of the top.
        if (std::abs (to - from) < 1.0e-4f)
            return;
        juce::Path arc;
        arc.addCentredArc (c.x, c.y, radius, radius, 0.0f, juce::jmin (from, to), juce::jmax (from, to), true);
        g.setColour (colour);
        g.strokePath (arc, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    // Where the lit part of the ring begins: fromTop grows to either side of twelve o'clock,
    // clockwise grows from the left stop, and dotted does the same in separate dots.
    enum class Ring { fromTop, clockwise, dotted };

    // Stacks the frames in one tall image, so frame k starts at y = k * frameH. Frames are not
    // clipped from one another: ring, glow and shadow must stay within half a frame height of the
    // centre. In a 112 high frame the glow reaches 48 + 3.5 = 51.5 of 56; in a 190 high one the
    // dots' halos reach 84 + 5 = 89 of 95.
    juce::Image drawKnobStrip (int frameW, int frameH, float radius, float ringRadius, Ring ring)
    {
        juce::Image strip (juce::Image::ARGB, frameW, frameH * PanelLayout::knobFrames, true);
        juce::Graphics g (strip);

        for (int k = 0; k < PanelLayout::knobFrames; ++k)
        {
            // Dividing by the count less one puts the last frame on knobEnd, and needs at least
            // two frames. With 128 frames a step is 270 / 127, about 2.13 degrees, and frame 63
            // stands 1.06 degrees left of the top.
            const auto t = (float) k / (float) (PanelLayout::knobFrames - 1);
            const auto angle = knobStart + t * (knobEnd - knobStart);
            const juce::Point<float> c ((float) frameW * 0.5f, (float) (k * frameH) + (float) frameH * 0.5f);

            if (ring == Ring::dotted)
            {
                constexpr int dots = 41;
                for (int i = 0; i < dots; ++i)
                {
                    const auto a = knobStart + (knobEnd - knobStart) * (float) i / (float) (dots - 1);
                    // The tolerance lets the last dot light on the last frame in spite of
                    // rounding. k > 0 keeps frame 0 dark, where the first dot's angle equals the
                    // knob's. Dots are 6.75 degrees apart, so at 2.13 degrees a frame the second
                    // one lights from frame 4, at 8.5.
                    const auto lit = a <= angle + 1.0e-4f && k > 0;
                    const auto p = polar (c, ringRadius, a);
                    g.setColour (lit ? colours::yellow : colours::groove.brighter (0.3f));
                    g.fillEllipse (juce::Rectangle<float> (5.0f, 5.0f).withCentre (p));
                    if (lit)
                    {
                        g.setColour (colours::yellow.withAlpha (0.2f));
                        g.fillEllipse (juce::Rectangle<float> (10.0f, 10.0f).withCentre (p));
                    }
                }
            }
            else
            {
                strokeArc (g, c, ringRadius, knobStart, knobEnd, 5.0f, colours::groove);
                const auto from = ring == Ring::fromTop ? 0.0f : knobStart;
                strokeArc (g, c, ringRadius, from, angle, 7.0f, colours::yellow.withAlpha (0.18f));
                strokeArc (g, c, ringRadius, from, angle, 3.5f, colours::yellow);
            }

            // The body gets the same angle as the ring, so the pointer and the end of the lit part
            // agree.
            drawKnobBody (g, c, radius, angle);
        }

        return strip;
    }

    //==========================================================================
    void drawPlate (juce::Graphics& g, juce::Rectangle<float> r)
    {
        g.setColour (juce::Colours::black.withAlpha (0.35f));
        g.fillRoundedRectangle (r.translated (0.0f, 3.0f), 10.0f);
        g.setGradientFill (juce::ColourGradient (colours::plate.brighter (0.08f), r.getX(), r.getY(),
                                                 colours::plate.darker (0.15f), r.getX(), r.getBottom(), false));
        g.fillRoundedRectangle (r, 10.0f);
        g.setColour (juce::Colours::white.withAlpha (0.07f));
        g.drawRoundedRectangle (r.reduced (0.5f), 10.0f, 1.0f);
    }

    void drawWell (juce::Graphics& g, juce::Rectangle<float> r, float corner)
    {
        g.setColour (juce::Colours::white.withAlpha (0.06f));
        // This lighter shape is 2 pixels larger and 1.5 lower than the well that covers it, so 3.5
        // pixels stay visible below and 0.5 above, like light on a lower lip.
        g.fillRoundedRectangle (r.expanded (2.0f).translated (0.0f, 1.5f), corner + 2.0f);
        g.setColour (colours::well);
        g.fillRoundedRectangle (r, corner);
        for (int i = 0; i < 4; ++i)   // inner shadow from the top
        {
            g.setColour (juce::Colours::black.withAlpha (0.12f));
            g.drawRoundedRectangle (r.reduced ((float) i), corner, 1.0f);
        }
        g.setColour (colours::edge.withAlpha (0.6f));
        g.drawRoundedRectangle (r, corner, 1.0f);
    }

    void drawQuill (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour colour)
    {
        // A feather: two curved edges meeting at the nib, with a shaft down the middle.
        juce::Path feather;
        const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
        feather.startNewSubPath (x + w * 0.1f, y + h);
        feather.cubicTo (x + w * 0.2f, y + h * 0.55f, x + w * 0.55f, y + h * 0.1f, x + w, y);
        feather.cubicTo (x + w * 0.85f, y + h * 0.45f, x + w * 0.5f, y + h * 0.8f, x + w * 0.1f, y + h);
        feather.closeSubPath();
        g.setColour (colour);
        g.fillPath (feather);
        // The shaft takes the bottom bar's colour, so on the bar it reads as a slit through the
        // feather; on another ground it would need another colour.
        g.setColour (colours::barBottom);
        g.drawLine (x + w * 0.12f, y + h * 0.98f, x + w * 0.9f, y + h * 0.1f, 1.2f);
    }

    juce::Image drawBackground()
    {
        using namespace PanelLayout;
        juce::Image image (juce::Image::RGB, width, height, true);
        juce::Graphics g (image);

        g.setGradientFill (juce::ColourGradient (colours::panelTop, 0.0f, 0.0f, colours::panelBottom, 0.0f, (float) height, false));
        g.fillAll();

        // Brushed metal: faint horizontal streaks from a fixed seed.
        juce::Random random (40);
        for (int y = 0; y < height; ++y)
        {
            // Each row takes the next number of the sequence, so an extra call to random before
            // this loop would change the streaks.
            g.setColour (juce::Colours::white.withAlpha (random.nextFloat() * 0.025f));
            g.drawHorizontalLine (y, 0.0f, (float) width);
        }

        // Title.
        text (g, "QUILLON", { 0.0f, 18.0f, (float) width, 34.0f }, font (30.0f, true, 0.35f), colours::caption);
        text (g, "KT-40  COMPRESSOR", { 0.0f, 54.0f, (float) width, 22.0f }, font (17.0f, true, 0.5f), colours::yellow);
        g.setColour (juce::Colours::black.withAlpha (0.4f));
        g.drawHorizontalLine (92, 60.0f, (float) width - 60.0f);
        g.setColour (juce::Colours::white.withAlpha (0.08f));
        g.drawHorizontalLine (93, 60.0f, (float) width - 60.0f);

        // Section plates.
        drawPlate (g, { 60.0f, 104.0f, 330.0f, 452.0f });
        drawPlate (g, { 470.0f, 118.0f, 660.0f, 330.0f });
        drawPlate (g, { 1138.0f, 104.0f, 350.0f, 400.0f });

        const auto captionFont = font (15.0f, true, 0.25f);
        const auto scaleFont = font (12.5f);

        // A shallow seat under each knob.
        for (const auto& [knob, seatRadius] : { std::pair { inputGainKnob, 56.0f }, std::pair { thdKnob, 56.0f },
                                                std::pair { thresholdKnob, 94.0f }, std::pair { makeUpKnob, 94.0f } })
        {
            // The strips are transparent around the knob, so the seat has to be in the background.
            // Its radius is a little more than the ring's, 56 for 48 and 94 for 84, and the shade
            // fades from 28 % black in the centre to nothing at the rim.
            const auto c = knob.toFloat().getCentre();
            const auto seat = juce::Rectangle<float> (seatRadius * 2.0f, seatRadius * 2.0f).withCentre (c);
            g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.28f), c.x, c.y,
                                                     juce::Colours::black.withAlpha (0.0f), c.x + seatRadius, c.y, true));
            g.fillEllipse (seat);
            g.setColour (juce::Colours::white.withAlpha (0.05f));
            g.drawEllipse (seat.reduced (1.0f).translated (0.0f, 1.0f), 1.0f);
        }

        // ringRadius must be the one drawAll gives that knob's strip, or the end marks move away
        // from the ring. An empty middle means the scale has no mark at the top, which leaves the
        // caption more room.
        auto knobCaptions = [&] (Bounds knob, float ringRadius, const juce::String& caption, const juce::String& start,
                                 const juce::String& middle, const juce::String& end)
        {
            const auto c = knob.toFloat().getCentre();
            if (middle.isEmpty())
            {
                text (g, caption, { c.x - 120.0f, (float) knob.y - 26.0f, 240.0f, 20.0f }, captionFont, colours::caption);
            }
            else
            {
                // The caption and the middle mark share the room above the knob, inside the plate.
                text (g, caption, { c.x - 120.0f, (float) knob.y - 28.0f, 240.0f, 16.0f }, captionFont, colours::caption);
                text (g, middle, { c.x - 40.0f, (float) knob.y - 13.0f, 80.0f, 13.0f }, scaleFont, colours::scale);
            }
            // The end marks hang 14 pixels outside the ring. For a ring of 48 that is 62 from the
            // centre, or 43.8 across and 43.8 down. The boxes mirror each other: the left text
            // ends 10 pixels right of its point, the right text starts 10 left of its own.
            const auto left = polar (c, ringRadius + 14.0f, knobStart);
            const auto right = polar (c, ringRadius + 14.0f, knobEnd);
            text (g, start, { left.x - 50.0f, left.y, 60.0f, 16.0f }, scaleFont, colours::scale, juce::Justification::centredRight);
            text (g, end, { right.x - 10.0f, right.y, 60.0f, 16.0f }, scaleFont, colours::scale, juce::Justification::centredLeft);
        };

        knobCaptions (inputGainKnob, 48.0f, "INPUT GAIN", "-24 dB", "0 dB", "+24 dB");
        knobCaptions (thdKnob, 48.0f, "THD", "0 %", "", "100 %");
        // This scale falls as the knob turns clockwise, from 0 dB at the left stop to -24 dB at
        // the right.
        knobCaptions (thresholdKnob, 84.0f, "THRESHOLD", "0 dB", "", "-24 dB");
        knobCaptions (makeUpKnob, 84.0f, "MAKE-UP", "0 dB", "", "+24 dB");

        // Mode switch: its slot is in the picture; captions either side.
        const auto mode = modeSwitch.toFloat();
        text (g, "MODE", { mode.getX(), mode.getY() - 26.0f, mode.getWidth(), 18.0f }, captionFont, colours::caption);
        text (g, "COMP", { mode.getX() - 72.0f, mode.getY(), 64.0f, mode.getHeight() }, scaleFont.withHeight (13.5f), colours::scale, juce::Justification::centredRight);
        text (g, "LIMIT", { mode.getRight() + 8.0f, mode.getY(), 64.0f, mode.getHeight() }, scaleFont.withHeight (13.5f), colours::scale, juce::Justification::centredLeft);
        // The slot has the colour that drawModeSwitch fills its picture with, so the two merge
        // into one dark shape.
        g.setColour (colours::well);
        g.fillRoundedRectangle (mode.expanded (3.0f), 13.0f);

        // Meter wells with their captions.
        for (const auto& [meter, caption] : { std::pair { inputMeter, "I" }, std::pair { gainReductionMeter, "REDUCTION" },
                                              std::pair { outputMeter, "O" } })
        {
            const auto r = meter.toFloat();
            drawWell (g, r.expanded (6.0f), 6.0f);
            text (g, caption, { r.getCentreX() - 60.0f, r.getBottom() + 14.0f, 120.0f, 20.0f }, captionFont, colours::caption);
        }

        // Bottom bar with the preset caption, frames and the maker's logo.
        const juce::Rectangle<float> bar (0.0f, 575.0f, (float) width, (float) height - 575.0f);
        g.setGradientFill (juce::ColourGradient (colours::barTop, 0.0f, bar.getY(), colours::barBottom, 0.0f, bar.getBottom(), false));
        g.fillRect (bar);
        g.setColour (juce::Colours::white.withAlpha (0.08f));
        g.drawHorizontalLine ((int) bar.getY(), 0.0f, (float) width);

        text (g, "PRESET", { 16.0f, (float) previousButton.y, 84.0f, (float) previousButton.h }, captionFont, colours::caption,
              juce::Justification::centredLeft);
        drawWell (g, presetNameButton.toFloat().expanded (3.0f), 6.0f);
        for (const auto& b : { previousButton, nextButton, saveButton, initButton, bypassButton })
        {
            g.setColour (juce::Colours::black.withAlpha (0.6f));
            g.fillRoundedRectangle (b.toFloat().expanded (3.0f), 9.0f);
            g.setColour (colours::edge.withAlpha (0.5f));
            g.drawRoundedRectangle (b.toFloat().expanded (3.0f), 9.0f, 1.0f);
        }

        const auto logo = logoLink.toFloat();
        drawQuill (g, logo.withWidth (26.0f).reduced (0.0f, 4.0f), colours::yellow);
        text (g, "QUILLON", { logo.getX() + 32.0f, logo.getY() + 2.0f, logo.getWidth() - 32.0f, 20.0f }, font (17.0f, true, 0.2f),
              colours::caption, juce::Justification::centredLeft);
        text (g, "AUDIO", { logo.getX() + 32.0f, logo.getY() + 21.0f, logo.getWidth() - 32.0f, 15.0f }, font (11.0f, true, 0.6f),
              colours::scale, juce::Justification::centredLeft);

        return image;
    }

    //==========================================================================
    enum class Style { off, over, on };

    // Paints the ground the buttons share and leaves the sign to content, which is called last
    // with the inner rectangle and the colour for the state. The picture is opaque, so the corners
    // outside the rounded face keep the dark frame colour.
    juce::Image drawButtonFace (int w, int h, Style style, const std::function<void (juce::Graphics&, juce::Rectangle<float>, juce::Colour)>& content)
    {
        juce::Image image (juce::Image::RGB, w, h, true);
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xff07080a));   // the dark frame around each button on the panel

        const auto r = juce::Rectangle<float> ((float) w, (float) h).reduced (3.0f);
        if (style == Style::on)
        {
            g.setGradientFill (juce::ColourGradient (colours::amber.brighter (0.25f), 0.0f, r.getY(), colours::amber.darker (0.35f), 0.0f, r.getBottom(), false));
            g.fillRoundedRectangle (r, 6.0f);
            g.setColour (juce::Colours::white.withAlpha (0.35f));
            g.drawRoundedRectangle (r.reduced (0.5f), 6.0f, 1.0f);
        }
        else
        {
            g.setGradientFill (juce::ColourGradient (juce::Colour (0xff2d333f), 0.0f, r.getY(), juce::Colour (0xff1a1e26), 0.0f, r.getBottom(), false));
            g.fillRoundedRectangle (r, 6.0f);
            if (style == Style::over)
            {
                // The hover look is the off face plus a glow that fades out at the corners, where
                // the gradient's radius ends.
                g.setGradientFill (juce::ColourGradient (colours::amber.withAlpha (0.28f), r.getCentreX(), r.getCentreY(),
                                                         colours::amber.withAlpha (0.0f), r.getRight(), r.getBottom(), true));
                g.fillRoundedRectangle (r, 6.0f);
            }
            g.setColour (juce::Colours::white.withAlpha (0.09f));
            g.drawRoundedRectangle (r.reduced (0.5f), 6.0f, 1.0f);
        }

        const auto contentColour = style == Style::off ? colours::caption : (style == Style::on ? juce::Colour (0xfffff3a8) : colours::yellow);
        content (g, r, contentColour);
        return image;
    }

    // content runs three times, once per state, so it must draw the same sign each time and let
    // only the colour differ. The endings Off, Over and On become part of the file names.
    void addButtonSet (std::vector<Picture>& out, const juce::String& name, int w, int h,
                       const std::function<void (juce::Graphics&, juce::Rectangle<float>, juce::Colour)>& content)
    {
        out.push_back ({ name + "Off", drawButtonFace (w, h, Style::off, content) });
        out.push_back ({ name + "Over", drawButtonFace (w, h, Style::over, content) });
        out.push_back ({ name + "On", drawButtonFace (w, h, Style::on, content) });
    }

    std::function<void (juce::Graphics&, juce::Rectangle<float>, juce::Colour)> caption (const juce::String& s)
    {
        // s is copied into the lambda because the drawing happens after this function has
        // returned. The dark copy one pixel lower has to go first, or it would cover the letters.
        return [s] (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour c)
        {
            text (g, s, r.translated (0.0f, 1.0f), font (16.0f, true, 0.3f), juce::Colours::black.withAlpha (0.5f));
            text (g, s, r, font (16.0f, true, 0.3f), c);
        };
    }

    std::function<void (juce::Graphics&, juce::Rectangle<float>, juce::Colour)> triangle (bool pointsLeft)
    {
        return [pointsLeft] (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour c)
        {
            const auto t = r.withSizeKeepingCentre (16.0f, 18.0f);
            juce::Path p;
            if (pointsLeft)
                p.addTriangle (t.getRight(), t.getY(), t.getRight(), t.getBottom(), t.getX(), t.getCentreY());
            else
                p.addTriangle (t.getX(), t.getY(), t.getX(), t.getBottom(), t.getRight(), t.getCentreY());
            g.setColour (c);
            g.fillPath (p);
        };
    }

    juce::Image drawModeSwitch (bool on)
    {
        const auto w = PanelLayout::modeSwitch.w, h = PanelLayout::modeSwitch.h;
        juce::Image image (juce::Image::RGB, w, h, true);
        juce::Graphics g (image);
        g.fillAll (colours::well);

        const auto slot = juce::Rectangle<float> ((float) w, (float) h).reduced (8.0f, 12.0f);
        g.setColour (juce::Colour (0xff050608));
        g.fillRoundedRectangle (slot, slot.getHeight() * 0.5f);
        g.setColour (juce::Colours::white.withAlpha (0.08f));
        g.drawRoundedRectangle (slot.translated (0.0f, 1.0f), slot.getHeight() * 0.5f, 1.0f);

        // The thumb's centre stays 28 pixels from the end it rests at. Being 44 wide, it stops 6
        // pixels from the picture's edge, 2 beyond the end of the slot.
        const auto thumb = juce::Rectangle<float> (44.0f, 34.0f).withCentre ({ on ? (float) w - 28.0f : 28.0f, (float) h * 0.5f });
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff737c8c), thumb.getX(), thumb.getY(),
                                                 juce::Colour (0xff2a2f38), thumb.getX(), thumb.getBottom(), false));
        g.fillRoundedRectangle (thumb, 7.0f);
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        g.drawRoundedRectangle (thumb, 7.0f, 1.0f);
        for (int i = -1; i <= 1; ++i)   // grip lines
        {
            g.setColour (juce::Colours::black.withAlpha (0.35f));
            g.drawVerticalLine ((int) thumb.getCentreX() + i * 5, thumb.getY() + 9.0f, thumb.getBottom() - 9.0f);
        }

        // Drawn after the thumb, which in the off position covers x from 6 to 50 and would hide a
        // dot at 10. The dot stays at this end in both states and fades when the switch is on.
        const auto dot = juce::Rectangle<float> (7.0f, 7.0f).withCentre ({ 10.0f, (float) h * 0.5f });
        g.setColour (colours::yellow.withAlpha (on ? 0.35f : 1.0f));
        g.fillEllipse (dot);
        return image;
    }
}

// The names carry meaning: main makes file names of them, and drawContactSheet finds the
// background by its full name and the strips by their KnobStrip ending. A picture with another
// kind of name lands among the buttons there.
std::vector<Picture> drawAll()
{
    // Checked before any drawing, since font() does not test its typefaces. main takes the empty
    // list as the sign of failure.
    if (! fonts().ok())
        return {};

    std::vector<Picture> pictures;
    pictures.push_back ({ "panelBackground", drawBackground() });
    pictures.push_back ({ "inputGainKnobStrip", drawKnobStrip (128, 112, 38.0f, 48.0f, Ring::fromTop) });
    pictures.push_back ({ "thdKnobStrip", drawKnobStrip (128, 112, 38.0f, 48.0f, Ring::clockwise) });
    pictures.push_back ({ "thresholdKnobStrip", drawKnobStrip (213, 190, 64.0f, 84.0f, Ring::dotted) });
    pictures.push_back ({ "makeUpKnobStrip", drawKnobStrip (213, 190, 64.0f, 84.0f, Ring::dotted) });

    addButtonSet (pictures, "bypass", 130, 52, caption ("BYPASS"));
    addButtonSet (pictures, "init", 130, 52, caption ("INIT"));
    addButtonSet (pictures, "save", 130, 52, caption ("SAVE"));
    addButtonSet (pictures, "previous", 54, 54, triangle (true));
    addButtonSet (pictures, "next", 54, 54, triangle (false));
    pictures.push_back ({ "modeSwitchOff", drawModeSwitch (false) });
    pictures.push_back ({ "modeSwitchOn", drawModeSwitch (true) });
    return pictures;
}

// Lays the pictures out in three passes over the list, with x and y as the pen. The sheet's size
// is fixed and does not grow with its contents, so a taller panel or more rows need a larger
// sheet.
juce::Image drawContactSheet (const std::vector<Picture>& pictures)
{
    juce::Image sheet (juce::Image::RGB, 1680, 1420, true);
    juce::Graphics g (sheet);
    g.fillAll (juce::Colour (0xff101216));

    auto label = [&] (const juce::String& s, float x, float y)
    {
        g.setColour (juce::Colour (0xff8a93a4));
        g.setFont (font (13.0f));
        g.drawText (s, juce::Rectangle<float> (x, y, 600.0f, 18.0f), juce::Justification::centredLeft);
    };

    auto y = 30.0f;
    for (const auto& p : pictures)
        if (p.name == "panelBackground")
        {
            label (p.name, 40.0f, y);
            g.drawImageAt (p.image, 40, (int) y + 20);
            y += (float) p.image.getHeight() + 40.0f;
        }

    // Frames 0, 63 and 127 of each strip: the small strips on one row, the large on the next.
    auto x = 40.0f;
    auto rowHeight = 0.0f;
    for (const auto& p : pictures)
    {
        if (! p.name.endsWith ("KnobStrip"))
            continue;

        // The height follows from the strip, so both strip sizes go through the same code. Frame
        // 127 is read below, so a strip needs at least 128 frames.
        const auto frameH = p.image.getHeight() / PanelLayout::knobFrames;
        // Three frames and two gaps of 4. The small sets take 392 pixels and start at 40 and 476;
        // the threshold set of 647 starts at 912 and ends at 1559, within 1640; the make-up set
        // would start at 1603 and so opens a new row.
        const auto setWidth = (float) p.image.getWidth() * 3.0f + 8.0f;
        if (x + setWidth > 1640.0f)
        {
            x = 40.0f;
            y += rowHeight + 30.0f;
            rowHeight = 0.0f;
        }

        label (p.name + "  (frames 0, 63, 127)", x, y);
        for (const auto frame : { 0, 63, 127 })
        {
            g.drawImage (p.image, (int) x, (int) y + 20, p.image.getWidth(), frameH, 0, frame * frameH, p.image.getWidth(), frameH);
            x += (float) p.image.getWidth() + 4.0f;
        }
        x += 40.0f;
        rowHeight = juce::jmax (rowHeight, (float) frameH + 20.0f);
    }
    y += rowHeight + 30.0f;

    // Every button picture.
    x = 40.0f;
    for (const auto& p : pictures)
    {
        if (p.name.endsWith ("KnobStrip") || p.name == "panelBackground")
            continue;
        // Tested before the label is drawn, so name and picture move to the new row together. The
        // step of 90 holds the label's 20 pixels and a button height of 52 or 54.
        if (x + (float) p.image.getWidth() > 1640.0f)
        {
            x = 40.0f;
            y += 90.0f;
        }
        label (p.name, x, y);
        g.drawImageAt (p.image, (int) x, (int) y + 20);
        // A narrow picture still takes 100 pixels, so its label has room. Nine buttons of 130 and
        // the three previous ones fill the first row up to 1618, and nextOff opens the second.
        x += juce::jmax ((float) p.image.getWidth(), 100.0f) + 14.0f;
    }

    return sheet;
}

juce::MemoryBlock encodePng (const juce::Image& image)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    juce::PNGImageFormat().writeImageToStream (image, out);
    // The stream may grow the block beyond what it has written; flush trims it to the real length,
    // so no spare bytes follow the PNG data.
    out.flush();
    return block;
}

} // namespace artwork

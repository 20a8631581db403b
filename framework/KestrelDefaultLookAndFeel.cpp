/*
 * Draws JUCE's widgets in a flat style around one accent colour. The constructor fills the colour
 * table and takes the two embedded typefaces; the drawing methods read colours back through
 * findColour(), so a later setColour() shows at the next repaint. Tooltips and menu items are
 * measured by one method and drawn by another; both start from the same font and must be changed
 * together.
 */
#include "KestrelDefaultLookAndFeel.h"

namespace quillon
{

namespace
{
    constexpr float tooltipFontHeight = 13.0f;
    constexpr float maxTooltipWidth = 400.0f;
}

// embeddedTypefaces is declared before the two typeface members in the class, so it is initialised
// first; moving it below them would read it before it exists.
KestrelDefaultLookAndFeel::KestrelDefaultLookAndFeel()
    : regularTypeface (embeddedTypefaces->regular),
      boldTypeface (embeddedTypefaces->bold)
{
    const auto gold = juce::Colour (defaultAccent);
    const auto black = juce::Colours::black;

    // accent() reads accentColourId alone. The other entries hold their own copies of the gold, so
    // changing the accent later does not change slider fills, label text or scroll bars with it.
    setColour (accentColourId, gold);
    setColour (secondAccentColourId, gold);
    setColour (juce::Slider::rotarySliderFillColourId, gold.withAlpha (0.5f));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, gold);
    setColour (juce::Label::textColourId, gold.withAlpha (0.8f));
    setColour (juce::AlertWindow::backgroundColourId, black.contrasting (0.2f));
    setColour (juce::AlertWindow::outlineColourId, black);
    setColour (juce::TooltipWindow::backgroundColourId, black.contrasting (0.2f));
    setColour (juce::TooltipWindow::textColourId, juce::Colours::white);
    setColour (juce::TextButton::textColourOnId, gold);
    setColour (juce::TextButton::buttonOnColourId, gold);
    setColour (juce::ScrollBar::thumbColourId, gold);
    setColour (juce::ScrollBar::backgroundColourId, gold.withAlpha (0.4f));
    setColour (modulationArcColourId, gold);
}

juce::Typeface::Ptr KestrelDefaultLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    // Only the default sans-serif name is replaced; a font that names another typeface, or a
    // missing embedded face, goes to the base class.
    if (font.getTypefaceName() == juce::Font::getDefaultSansSerifFontName())
        if (auto face = font.isBold() ? boldTypeface : regularTypeface)
            return face;

    return juce::LookAndFeel_V4::getTypefaceForFont (font);
}

// A font that holds its typeface: nothing is looked up among the system's fonts.
juce::Font KestrelDefaultLookAndFeel::uiFont (float height, bool bold) const
{
    if (auto face = bold ? boldTypeface : regularTypeface)
        return juce::Font (face).withHeight (height);

    return juce::Font (height, bold ? juce::Font::bold : juce::Font::plain);
}

juce::Font KestrelDefaultLookAndFeel::plainFont (float height) const
{
    return uiFont (height);
}

juce::Font KestrelDefaultLookAndFeel::getSliderPopupFont (juce::Slider&)
{
    return uiFont (15.0f, true);
}

namespace
{
    // Used both to measure and to draw, so the lines break at the same places in both; the colour
    // has no effect on the size.
    juce::TextLayout layoutTooltip (const juce::String& text, juce::Font font, juce::Colour colour)
    {
        juce::AttributedString s;
        s.setJustification (juce::Justification::centred);
        s.append (text, font, colour);

        juce::TextLayout layout;
        layout.createLayoutWithBalancedLineLengths (s, maxTooltipWidth);
        return layout;
    }
}

juce::Rectangle<int> KestrelDefaultLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                                  juce::Rectangle<int> parentArea)
{
    const auto layout = layoutTooltip (tipText, uiFont (tooltipFontHeight, true), juce::Colours::black);
    // The extra 14 and 6 pixels become margins of about 7 at the sides and 3 above and below, as
    // drawTooltip() centres the text.
    const auto w = (int) (layout.getWidth() + 14.0f);
    const auto h = (int) (layout.getHeight() + 6.0f);

    // The tip opens towards the middle of the parent area. With an area from 0 to 1000, a pointer
    // at x = 800 and w = 114, the left edge is 800 - 126 = 674, so the tip ends 12 pixels before
    // the pointer. constrainedWithin() then moves in whatever still sticks out.
    return juce::Rectangle<int> (screenPos.x > parentArea.getCentreX() ? screenPos.x - (w + 12) : screenPos.x + 24,
                                 screenPos.y > parentArea.getCentreY() ? screenPos.y - (h + 6) : screenPos.y + 6,
                                 w, h)
        .constrainedWithin (parentArea);
}

void KestrelDefaultLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    g.fillAll (findColour (juce::TooltipWindow::backgroundColourId));
    g.setColour (findColour (juce::TooltipWindow::outlineColourId));
    g.drawRect (0, 0, width, height, 1);

    layoutTooltip (text, uiFont (tooltipFontHeight, true), findColour (juce::TooltipWindow::textColourId))
        .draw (g, juce::Rectangle<float> ((float) width, (float) height));
}

void KestrelDefaultLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                      bool isHighlighted, bool isDown)
{
    auto colour = accent();
    if (isHighlighted)
        colour = accent().brighter (0.4f);
    if (isDown)
        colour = accent().darker (0.4f);

    g.setColour (colour);
    g.drawRoundedRectangle (0.0f, 0.0f, (float) button.getWidth(), (float) button.getHeight(), 8.0f, 2.0f);
}

juce::Font KestrelDefaultLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    return plainFont (juce::jmin (15.0f, (float) buttonHeight * 0.6f));
}

void KestrelDefaultLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool isHighlighted, bool isDown)
{
    const auto font = getTextButtonFont (button, button.getHeight());
    g.setFont (font);

    auto colour = accent();
    if (isHighlighted)
        colour = accent().brighter (0.8f);
    if (isDown)
        colour = accent().brighter (0.6f);
    g.setColour (colour);

    // For a 100 x 20 button with a 12-pixel font, yIndent is 4, cornerSize 10 and fontHeight 8, so
    // a free side is indented by min (8, 2 + 10 / 2) = 7 and a connected one by 2 + 10 / 4 = 4.
    // With both sides free the text gets 86 pixels.
    const auto yIndent = juce::jmin (4, juce::roundToInt ((float) button.getHeight() * 0.3f));
    const auto cornerSize = juce::jmin (button.getWidth(), button.getHeight()) / 2;
    const auto fontHeight = juce::roundToInt (font.getHeight() * 0.7f);
    const auto leftIndent = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnLeft() ? 4 : 2));
    const auto rightIndent = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnRight() ? 4 : 2));
    const auto textWidth = button.getWidth() - leftIndent - rightIndent;

    if (textWidth > 0)
        g.drawFittedText (button.getButtonText(), leftIndent, yIndent, textWidth, button.getHeight() - yIndent * 2,
                          juce::Justification::centred, 2);
}

void KestrelDefaultLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool isHighlighted, bool)
{
    auto colour = button.getToggleState() ? accent().brighter (0.5f) : juce::Colour (0xFF808080);
    if (isHighlighted)
        colour = accent();

    g.setColour (colour);
    g.setFont (uiFont (juce::jmin (15.0f, (float) button.getHeight() * 0.75f)));

    // The opacity applies to the colour set above and ends with the next setColour(), so it dims
    // the frame and not the text.
    if (! button.isEnabled())
        g.setOpacity (0.5f);

    g.drawRect (button.getLocalBounds(), 1);

    g.setColour (button.findColour (juce::ToggleButton::textColourId));
    g.drawFittedText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, 2);
}

void KestrelDefaultLookAndFeel::drawBubble (juce::Graphics& g, juce::BubbleComponent& bubble,
                                            const juce::Point<float>& tip, const juce::Rectangle<float>& body)
{
    const auto area = body.reduced (0.5f);
    const auto arrowBase = juce::jmin (20.0f, body.getWidth() * 0.2f, body.getHeight() * 0.2f);

    juce::Path path;
    // The second rectangle is the room the bubble may use: the body stretched to include the tip,
    // so that the arrow can reach it.
    path.addBubble (area, body.getUnion (juce::Rectangle<float> (tip.x, tip.y, 1.0f, 1.0f)), tip, 5.0f, arrowBase);

    g.setColour (bubble.findColour (juce::BubbleComponent::backgroundColourId));
    g.fillPath (path);
    g.setColour (bubble.findColour (juce::BubbleComponent::outlineColourId));
    g.strokePath (path, juce::PathStrokeType (1.0f));
}

void KestrelDefaultLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                                   bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                                   const juce::String& text, const juce::String& shortcutKeyText,
                                                   const juce::Drawable* icon, const juce::Colour* textColourToUse)
{
    if (isSeparator)
    {
        auto r = area.reduced (5, 0);
        // A dark line over a light one makes a groove at mid-height: in a 10-pixel row they take
        // rows 4 and 5, counted from 0.
        r.removeFromTop (r.getHeight() / 2 - 1);
        g.setColour (juce::Colour (0x33000000));
        g.fillRect (r.removeFromTop (1));
        g.setColour (juce::Colour (0x66ffffff));
        g.fillRect (r.removeFromTop (1));
        return;
    }

    auto textColour = textColourToUse != nullptr ? *textColourToUse : findColour (juce::PopupMenu::textColourId);
    auto r = area.reduced (1);

    if (isHighlighted)
    {
        g.setColour (accent());
        g.fillRect (r);
        textColour = accent().contrasting (1.0f);
    }

    g.setColour (textColour);
    // The tick, arrow and texts below are drawn without another setColour(), so they take this
    // opacity too; an icon is drawn at full opacity.
    if (! isActive)
        g.setOpacity (0.3f);

    auto font = getPopupMenuFont();
    const auto maxFontHeight = (float) area.getHeight() / 1.3f;
    if (font.getHeight() > maxFontHeight)
        font.setHeight (maxFontHeight);
    g.setFont (font);

    // This column is taken from the row even with no icon or tick, so that the texts line up. A
    // 26-pixel row leaves r 24 high and gives a column 30 wide.
    const auto iconArea = r.removeFromLeft (juce::jmin (r.getWidth(), r.getHeight() * 5 / 4)).reduced (3).toFloat();

    if (icon != nullptr)
    {
        icon->drawWithin (g, iconArea, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
    }
    else if (isTicked)
    {
        const auto tick = getTickShape (1.0f);
        g.fillPath (tick, tick.getTransformToScaleToFit (iconArea, true));
    }

    if (hasSubMenu)
    {
        // Sized from the full menu font, not the one fitted to the row. The column is cut from r
        // to keep the text clear of the arrow.
        const auto arrowH = 0.5f * getPopupMenuFont().getAscent();
        const auto x = (float) r.removeFromRight ((int) juce::jmin ((float) r.getWidth(), arrowH)).getX();
        const auto cy = (float) r.getCentreY();

        juce::Path arrow;
        arrow.addTriangle (x, cy - arrowH * 0.5f, x, cy + arrowH * 0.5f, x + arrowH * 0.5f, cy);
        g.fillPath (arrow);
    }

    r.removeFromRight (3);
    g.drawFittedText (text, r, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        auto shortcutFont = font;
        shortcutFont.setHeight (font.getHeight() * 0.75f);
        shortcutFont.setHorizontalScale (0.95f);
        g.setFont (shortcutFont);
        g.drawText (shortcutKeyText, r, juce::Justification::centredRight, true);
    }
}

juce::Font KestrelDefaultLookAndFeel::getPopupMenuFont()
{
    return plainFont (40.0f);
}

// The heading is drawn into the upper 80 % of its row; a little room stays for the descenders.
juce::Font KestrelDefaultLookAndFeel::getPopupMenuSectionHeaderFont (int rowHeight)
{
    auto font = uiFont (getPopupMenuFont().getHeight(), true);
    const auto maxFontHeight = (float) rowHeight * 0.8f / 1.1f;
    if (font.getHeight() > maxFontHeight)
        font.setHeight (maxFontHeight);
    return font;
}

void KestrelDefaultLookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                            const juce::String& sectionName)
{
    g.setFont (getPopupMenuSectionHeaderFont (area.getHeight()));
    g.setColour (findColour (juce::PopupMenu::headerTextColourId));
    g.drawFittedText (sectionName, area.getX() + 12, area.getY(), area.getWidth() - 16,
                      (int) ((float) area.getHeight() * 0.8f), juce::Justification::bottomLeft, 1);
}

void KestrelDefaultLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool, int,
                                                           int& idealWidth, int& idealHeight)
{
    const auto font = getPopupMenuFont();
    // With the 40-pixel menu font, 1.2 times the height is 48, which the limit brings down to 40;
    // drawPopupMenuItem() then fits the font to that row at about 30.8. Separators get the same
    // height, since that argument is not used.
    idealHeight = juce::jlimit (18, 40, juce::roundToInt (font.getHeight() * 1.2f));
    idealWidth = (int) std::ceil (font.getStringWidthFloat (text)) + idealHeight * 2;
}

// Left empty so the box has no background, frame or arrow; its text is drawn by the label that
// positionComboBoxText() lays over the whole box.
void KestrelDefaultLookAndFeel::drawComboBox (juce::Graphics&, int, int, bool, int, int, int, int, juce::ComboBox&)
{
}

juce::Font KestrelDefaultLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return plainFont (30.0f);
}

void KestrelDefaultLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    label.setColour (juce::Label::textColourId, accent());
    if (label.getJustificationType() != juce::Justification::centred)
        label.setJustificationType (juce::Justification::centred);
    label.setBounds (0, 0, box.getWidth(), box.getHeight());
    label.setFont (getComboBoxFont (box));
}

int KestrelDefaultLookAndFeel::labelLineCount (float areaHeight, float fontHeight) noexcept
{
    // An area 50 high with a 14-pixel font gives 3 lines; one of 10 gives 0, raised to 1.
    // fontHeight must be above zero.
    return juce::jmax (1, (int) (areaHeight / fontHeight));
}

void KestrelDefaultLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    const auto font = label.getFont();
    const auto area = label.getBorderSize().subtractedFrom (label.getLocalBounds());

    g.setColour (label.findColour (juce::Label::textColourId));
    g.setFont (font);
    g.drawFittedText (label.getText(), area, label.getJustificationType(),
                      labelLineCount ((float) area.getHeight(), font.getHeight()), label.getMinimumHorizontalScale());
}

juce::Font KestrelDefaultLookAndFeel::getLabelFont (juce::Label&)
{
    return plainFont (14.0f);
}

void KestrelDefaultLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                                  float startAngle, float endAngle, juce::Slider& slider)
{
    // A 60 x 60 knob has a radius of 25 and gets the ring; at 31 x 31 it is 31 / 2 - 5 = 10 and
    // the small dial is drawn instead.
    const auto radius = (float) (juce::jmin (height / 2, width / 2) - 5);
    const auto centreX = (float) x + (float) width * 0.5f;
    const auto centreY = (float) y + (float) height * 0.5f;
    const auto rx = centreX - radius, ry = centreY - radius, rw = radius * 2.0f;

    // With "uni" set the arc grows from the middle of the range. For angles 0 to 2 and sliderPos
    // 0.25, angle is 0.5 and the arc runs from 1 back to 0.5.
    const auto arcStart = (bool) slider.getProperties()["uni"] ? startAngle + (endAngle - startAngle) * 0.5f : startAngle;
    const auto angle = startAngle + sliderPos * (endAngle - startAngle);
    const auto enabled = slider.isEnabled();
    const auto active = enabled && (slider.isMouseOverOrDragging());
    // The alpha given to this colour in the table is replaced here: 0.8 at rest, 1.0 while hovered
    // or dragged.
    const auto fill = slider.findColour (juce::Slider::rotarySliderFillColourId).withAlpha (active ? 1.0f : 0.8f);
    const juce::Colour disabledGrey (0x80808080);

    if (radius > 10.0f)
    {
        const auto ringFill = fill.brighter (0.2f);
        g.setColour (enabled ? ringFill : disabledGrey);

        juce::Path value;
        value.addPieSegment (rx, ry, rw, rw, arcStart, angle, 0.7f);
        g.fillPath (value);

        juce::Path track;
        track.addPieSegment (rx, ry, rw, rw, startAngle, endAngle, 0.7f);
        track.closeSubPath();
        g.setColour (ringFill.withAlpha ((juce::uint8) 26));
        g.fillPath (track);

        g.setColour (enabled ? slider.findColour (juce::Slider::rotarySliderOutlineColourId) : disabledGrey);
        g.strokePath (track, juce::PathStrokeType (! enabled ? 0.3f : (active ? 2.0f : 1.2f)));
    }
    else
    {
        g.setColour (enabled ? fill : disabledGrey);

        juce::Path outline;
        // Dial and pointer are built around (0, 0) pointing straight up, so that the rotation
        // turns them about their centre before they are moved into place. With a radius of 10 the
        // circle reaches 8 pixels out and the pointer ends at -8, on the circle.
        outline.addEllipse (-0.4f * rw, -0.4f * rw, rw * 0.8f, rw * 0.8f);
        // Replaces the circle by the outline of its stroke; filling it then gives a ring and not a
        // disc.
        juce::PathStrokeType (rw * 0.05f).createStrokedPath (outline, outline);

        juce::Path pointer;
        pointer.addLineSegment (juce::Line<float> (0.0f, 0.0f, 0.0f, rw * 0.1f - radius), rw * 0.1f);
        outline.addPath (pointer);

        g.fillPath (outline, juce::AffineTransform::rotation (angle).translated (centreX, centreY));
    }
}

void KestrelDefaultLookAndFeel::drawCornerStrokes (juce::Graphics& g, int w, int h)
{
    const auto thickness = (float) juce::jmin (w, h) * 0.1f;
    // i takes 0, 0.3, 0.6 and 0.9. At 20 x 20 the stroke for 0.3 runs from (6, 21) to (21, 6), one
    // pixel past the edges.
    for (auto i = 0.0f; i < 1.0f; i += 0.3f)
        g.drawLine ((float) w * i, (float) h + 1.0f, (float) w + 1.0f, (float) h * i, thickness);
}

void KestrelDefaultLookAndFeel::drawCornerResizer (juce::Graphics& g, int w, int h, bool isMouseOver, bool isMouseDragging)
{
    g.setColour (isMouseOver || isMouseDragging ? accent() : juce::Colour (0xff555555));
    drawCornerStrokes (g, w, h);
}

} // namespace quillon

/*
 * Draws outlined buttons, filled or outlined toggles and the corner resizer, and sets fonts and
 * popup menu item sizes. Components choose their look through properties: "Colour2" switches to
 * the second accent colour and "HideOutline" drops a toggle's frame. Both accents live in this
 * object's own colour table, which the constructor fills before accentFor looks them up.
 */
#include "BoostLookAndFeel.h"

#include "framework/PluginState.h"

BoostLookAndFeel::BoostLookAndFeel()
{
    setColour (accentColourId, juce::Colour (0xffd3d3d3));
    // Fully transparent, so whatever uses the second accent stays invisible until another colour
    // is set.
    setColour (secondAccentColourId, juce::Colour (0x00000000));
    setColour (juce::PopupMenu::backgroundColourId, juce::Colours::black.brighter (0.2f));
}

juce::Colour BoostLookAndFeel::accentFor (const juce::Component& component) const
{
    // A property that was never set reads as false and so selects the main accent.
    return findColour ((bool) component.getProperties()["Colour2"] ? secondAccentColourId : accentColourId);
}

void BoostLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                             bool isHighlighted, bool isDown)
{
    const auto base = accentFor (button);
    auto colour = base;
    if (isHighlighted)
        colour = base.brighter (0.4f);
    // Tested last so that pressed wins over highlighted; both shades start from base and do not
    // add up.
    if (isDown)
        colour = base.darker (0.4f);

    g.setColour (colour);
    // The 4 pixel stroke is centred on the component's edge, so clipping leaves about 2 pixels of
    // it visible along the sides.
    g.drawRoundedRectangle (0.0f, 0.0f, (float) button.getWidth(), (float) button.getHeight(), 8.0f, 4.0f);
}

juce::Font BoostLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    return uiFont (juce::jmin (30.0f, (float) buttonHeight * 0.7f));
}

void BoostLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool isHighlighted, bool)
{
    const auto width = (float) button.getWidth(), height = (float) button.getHeight();
    g.setFont (uiFont (juce::jmin (32.0f, height * 0.8f)));

    const auto onColour = button.findColour (juce::TextButton::buttonOnColourId);
    const auto accent = accentFor (button);
    g.setColour (onColour);

    juce::Colour textColour;
    if (button.getToggleState())
    {
        g.fillRoundedRectangle (2.0f, 2.0f, width - 4.0f, height - 4.0f, 4.0f);
        textColour = button.findColour (juce::ToggleButton::textColourId);
    }
    else
    {
        if (isHighlighted)
        {
            // The cast picks the 0 to 255 overload of withAlpha, making 102 an opacity of 40%. The
            // glow is radial, from the centre to the second point: for a 100 by 40 button, from
            // (50, 20) to (90, 32), a radius of about 42.
            g.setGradientFill (juce::ColourGradient (accent.withAlpha ((juce::uint8) 102),
                                                     (float) (button.getWidth() / 2), (float) (button.getHeight() / 2),
                                                     juce::Colour (0x00ffffff), width * 0.9f, height * 0.8f, true));
            g.fillAll();
        }

        if (! (bool) button.getProperties()["HideOutline"])
        {
            // The gradient may have replaced the current fill, so the colour is set again.
            g.setColour (onColour);
            g.drawRect (juce::Rectangle<float> (2.0f, 2.0f, width - 4.0f, height - 4.0f), 1.0f);
        }

        textColour = accent;
    }

    g.setColour (textColour);
    g.drawFittedText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, 2);
}

void BoostLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool, int, int& idealWidth, int& idealHeight)
{
    // Menus are not scaled with the editor; their items follow its display scale instead.
    auto limit = 1.2f * 32.0f;
    if (ownerState != nullptr)
        limit *= (float) (double) ownerState->getProperty ("uiRatio");

    const auto font = uiFont (40.0f);
    // The height is 48 unless the limit is lower: without an owner state the limit is 38.4, giving
    // 38, and from a ratio of 1.25 upwards the full 48 applies.
    idealHeight = (int) juce::jmin ((float) juce::jmax (juce::roundToInt (40.0f * 1.2f), 24), limit);
    idealWidth = (int) std::ceil (font.getStringWidthFloat (text)) + idealHeight * 2;
}

juce::Font BoostLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return uiFont (20.0f);
}

void BoostLookAndFeel::drawCornerResizer (juce::Graphics& g, int w, int h, bool isMouseOver, bool isMouseDragging)
{
    // Testing the drag as well keeps the highlight while the pointer is off the corner during a
    // resize.
    g.setColour (isMouseOver || isMouseDragging ? juce::Colour (0xffff4500) : juce::Colour (0xffd3d3d3));
    drawCornerStrokes (g, w, h);
}

#pragma once

#include "framework/KestrelDefaultLookAndFeel.h"

/**
    The product's drawing style: a light-grey accent, dark pop-up menus,
    larger fonts, filled toggled buttons with a glow on hover, and pop-up
    items sized by the editor's display scale. Per component, "Colour2"
    switches to the second accent and "HideOutline" hides an off toggle's
    outline.
*/
class BoostLookAndFeel : public quillon::KestrelDefaultLookAndFeel
{
public:
    BoostLookAndFeel();

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool isHighlighted, bool isDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool isHighlighted, bool isDown) override;

    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;
    bool shouldPopupMenuScaleWithTargetComponent (const juce::PopupMenu::Options&) override { return false; }

    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void drawCornerResizer (juce::Graphics&, int w, int h, bool isMouseOver, bool isMouseDragging) override;

private:
    /** The accent a component asks for: the second one when its "Colour2" is set. */
    juce::Colour accentFor (const juce::Component&) const;
};

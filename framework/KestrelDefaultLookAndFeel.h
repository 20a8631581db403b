#pragma once

#include "EmbeddedTypeface.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace quillon
{

class PluginState;

/**
    The framework's default drawing style: JUCE's V4 dark scheme with one
    sand-gold accent, and flat, outline-only buttons, menus, combo boxes,
    labels, rotary sliders and resize corner; all text in the embedded UI font.
*/
class KestrelDefaultLookAndFeel : public juce::LookAndFeel_V4
{
public:
    enum ColourIds
    {
        accentColourId = 0xD56D,
        secondAccentColourId = 0xD56E,
        modulationArcColourId = 0x22
    };

    static constexpr juce::uint32 defaultAccent = 0xFFE5CC84;

    KestrelDefaultLookAndFeel();

    // Text: the embedded UI font in place of the system's sans-serif.
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;
    /** The embedded UI font at a height, plain or bold. */
    juce::Font uiFont (float height, bool bold = false) const;
    juce::Font getSliderPopupFont (juce::Slider&) override;
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    // Buttons
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool isHighlighted, bool isDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool isHighlighted, bool isDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool isHighlighted, bool isDown) override;

    // Bubbles and menus
    void drawBubble (juce::Graphics&, juce::BubbleComponent&, const juce::Point<float>& tip,
                     const juce::Rectangle<float>& body) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;
    void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area,
                                     const juce::String& sectionName) override;
    /** The menu font in bold, made smaller where a row is too low for it, as the items' font is. */
    juce::Font getPopupMenuSectionHeaderFont (int rowHeight);
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;

    // Combo boxes and labels
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;
    juce::Font getLabelFont (juce::Label&) override;

    // Knobs and the window corner
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float startAngle, float endAngle, juce::Slider&) override;
    void drawCornerResizer (juce::Graphics&, int w, int h, bool isMouseOver, bool isMouseDragging) override;

    /** How many lines a label may use: as many as its font fits into the text area, at least one. */
    static int labelLineCount (float areaHeight, float fontHeight) noexcept;

    /** The state that owns this look-and-feel; set by the owner right after creating it. */
    PluginState* ownerState = nullptr;

protected:
    juce::Colour accent() const { return findColour (accentColourId); }

    juce::Font plainFont (float height) const;

    juce::SharedResourcePointer<EmbeddedTypefaces> embeddedTypefaces;
    juce::Typeface::Ptr regularTypeface, boldTypeface;

    /** Four diagonal strokes into the bottom-right corner. */
    static void drawCornerStrokes (juce::Graphics&, int w, int h);
};

} // namespace quillon

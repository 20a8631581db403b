/*
 * Draws a toggle button from pictures once setImages() has been called, and through the
 * look-and-feel until then. The mouse handlers keep the pressed flag and ask for repaints; paint()
 * then picks what to draw from the toggle state, that flag and the real pointer position.
 */
#include "ImageToggleButton.h"
#include "KestrelDefaultLookAndFeel.h"

namespace quillon
{

ImageToggleButton::ImageToggleButton()
    : DragComponent (this, true, false)
{
    setButtonText ("Off");
    setRepaintsOnMouseActivity (true);
}

void ImageToggleButton::setImages (const juce::Image& on, const juce::Image& off, const juce::Image& over)
{
    onImage = on;
    offImage = off;
    overImage = over;
    // From here on paint() no longer falls back to the look-and-feel, even if the three pictures
    // are all empty.
    noImages = false;
    repaint();
}

const juce::Image& ImageToggleButton::currentImage() const
{
    if (getToggleState())
        return onImage;

    // The hover picture shows only while the button is off and not held down; without one, the off
    // picture stays.
    if (isMouseOver (false) && ! pressed && overImage.isValid())
        return overImage;

    return offImage;
}

void ImageToggleButton::paint (juce::Graphics& g)
{
    if (noImages)
    {
        paintWithoutImages (g);
        return;
    }

    const auto& image = currentImage();
    if (image.isValid())
        g.drawImage (image, getLocalBounds().toFloat());
}

void ImageToggleButton::paintWithoutImages (juce::Graphics& g)
{
    if (isMouseOver (false))
    {
        const auto id = (bool) getProperties()["Colour2"] ? KestrelDefaultLookAndFeel::secondAccentColourId
                                                          : KestrelDefaultLookAndFeel::accentColourId;
        // The glow fades from 40 % alpha (102 of 255) at the centre to nothing: at 100 x 50 it
        // runs from (50, 25) out to (90, 40), a radius of about 43.
        const auto w = getWidth(), h = getHeight();
        const auto c = findColour (id).withAlpha ((juce::uint8) 102);
        g.setGradientFill (juce::ColourGradient (c, (float) (w / 2), (float) (h / 2),
                                                 juce::Colour (0x00ffffff), 0.9f * (float) w, 0.8f * (float) h, true));
        g.fillRect (g.getClipBounds());
    }

    // Highlighted only while the pointer is really over it, whatever state a menu left behind.
    const auto state = getState();
    const auto highlighted = isMouseOver (false) && (state == buttonOver || state == buttonDown);
    getLookAndFeel().drawToggleButton (g, *this, highlighted, state == buttonDown);
}

void ImageToggleButton::mouseEnter (const juce::MouseEvent&)
{
    repaint();
}

// The toolkit leaves its state at "over" after a click whose listener ran a
// menu (the pointer was over the button when it closed); leaving ends that.
void ImageToggleButton::mouseExit (const juce::MouseEvent&)
{
    if (getState() == buttonOver)
        setState (buttonNormal);
    repaint();
}

void ImageToggleButton::mouseDown (const juce::MouseEvent& e)
{
    juce::ToggleButton::mouseDown (e);
    pressed = true;
    repaint();
}

void ImageToggleButton::mouseUp (const juce::MouseEvent& e)
{
    // The base class runs the click listeners in here, while pressed is still set, so
    // currentImage() does not give them the hover picture.
    juce::ToggleButton::mouseUp (e);
    pressed = false;
}

} // namespace quillon

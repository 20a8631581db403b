#include "Knob.h"

namespace quillon
{

Knob::Knob()
    : DragComponent (this, false, true)
{
    setSize (60, 60);
    setRange (0.0, 1.0, 0.01);
    setSliderStyle (juce::Slider::RotaryVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    setRepaintsOnMouseActivity (true);
}

void Knob::setStrip (const juce::Image& strip, int numFrames, bool vertical)
{
    stripImage = strip;
    frameCount = numFrames;
    verticalStrip = vertical;
    drawWithLookAndFeel = false;
    repaint();
}

int Knob::frameIndex (double proportion, int numFrames) noexcept
{
    const auto last = juce::jmax (0, numFrames - 1);
    return juce::jlimit (0, last, (int) (proportion * last));
}

void Knob::paint (juce::Graphics& g)
{
    if (drawWithLookAndFeel)
    {
        juce::Slider::paint (g);
    }
    else if (stripImage.isValid() && frameCount > 0)
    {
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

        const auto i = frameIndex (valueToProportionOfLength (getValue()), frameCount);
        const auto iw = stripImage.getWidth(), ih = stripImage.getHeight();

        if (verticalStrip)
        {
            const auto frameHeight = ih / frameCount;
            g.drawImage (stripImage,
                         imageInset, imageInset, getWidth() - 2 * imageInset, getHeight() - 2 * imageInset,
                         0, ih * i / frameCount, iw, frameHeight);
        }
        else
        {
            g.drawImage (stripImage, 0, 0, getWidth(), getHeight(),
                         iw * i / frameCount, 0, iw / frameCount, ih);
        }
    }

    if (! isEnabled())
        g.fillAll (juce::Colour (0x80000000));
}

// A right press goes only to the other mouse listeners (the parameter's menu).
// Drags and releases of that press are dropped too: the slider would otherwise
// keep dragging from the last left press and send changes with no gesture.
void Knob::mouseDown (const juce::MouseEvent& e)
{
    if (! e.mods.isRightButtonDown())
        juce::Slider::mouseDown (e);
}

void Knob::mouseDrag (const juce::MouseEvent& e)
{
    if (! e.mods.isRightButtonDown())
        juce::Slider::mouseDrag (e);
}

void Knob::mouseUp (const juce::MouseEvent& e)
{
    if (! e.mods.isRightButtonDown())
        juce::Slider::mouseUp (e);
}

} // namespace quillon

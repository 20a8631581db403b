#pragma once

#include "DragComponent.h"

namespace quillon
{

/**
    A toggle button drawn from three pictures (on, off, hovered), or, with
    none, as the look-and-feel's toggle button over a soft hover glow.
    Entering only repaints; leaving also ends the toolkit's hover state, so
    no glow outlives the pointer.
*/
class ImageToggleButton : public juce::ToggleButton,
                          public DragComponent
{
public:
    ImageToggleButton();

    /** Any picture may be empty; an empty one draws nothing. */
    void setImages (const juce::Image& on, const juce::Image& off, const juce::Image& over);

    /** The picture paint() draws now. */
    const juce::Image& currentImage() const;

    void paint (juce::Graphics&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    bool pressed = false;
    bool noImages = true;
    juce::Image onImage, offImage, overImage;

private:
    void paintWithoutImages (juce::Graphics&);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImageToggleButton)
};

} // namespace quillon

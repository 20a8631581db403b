#pragma once

#include "DragComponent.h"

namespace quillon
{

/**
    A rotary slider drawn from a pre-rendered strip of frames, one per
    position. Until a strip is set it paints as a plain slider. The right
    mouse button never moves it: the bound parameter uses it for its menu.
*/
class Knob : public juce::Slider,
             public DragComponent
{
public:
    Knob();

    /** Assigns the frames and stops drawing through the look-and-feel. */
    void setStrip (const juce::Image& strip, int numFrames, bool vertical);

    /** The frame shown at proportion p (0..1) of the range. */
    static int frameIndex (double proportion, int numFrames) noexcept;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    juce::Image stripImage;
    int frameCount = 0;
    bool verticalStrip = true;
    bool drawWithLookAndFeel = true;
    int imageInset = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};

} // namespace quillon

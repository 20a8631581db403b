#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

/** The panel's pictures, drawn from code: the same pixels on every run. */
namespace artwork
{
    struct Picture
    {
        juce::String name;   // file name without ".png"
        juce::Image image;
    };

    /** All 22 pictures: background, four knob strips, seventeen buttons. Empty if the fonts are missing. */
    std::vector<Picture> drawAll();

    /** One sheet for a reviewer: the background, frames 0, 63 and 127 of each strip, every button picture. */
    juce::Image drawContactSheet (const std::vector<Picture>&);

    /** The PNG bytes the generator writes for a picture. */
    juce::MemoryBlock encodePng (const juce::Image&);
}

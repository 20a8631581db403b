/*
 * Holds the panel's geometry as compile-time constants, in design pixels from the panel's top-left
 * corner. MainUI turns each Bounds into a JUCE rectangle when it places its children, and the
 * artwork tests check the picture sizes against the same numbers.
 */
#pragma once

#include <juce_graphics/juce_graphics.h>

/** Where every control sits on the 1600 x 665 design panel. The artwork
    generator draws wells, frames and captions around the same numbers. */
namespace PanelLayout
{
    constexpr int width = 1600, height = 665;

    struct Bounds
    {
        int x, y, w, h;
        juce::Rectangle<int> toRect() const { return { x, y, w, h }; }
        juce::Rectangle<float> toFloat() const { return toRect().toFloat(); }
    };

    /* A knob's height is one frame of its strip: 190 x 128 frames gives the 24320 pixels the
       artwork test expects. */
    constexpr Bounds thresholdKnob     { 525, 183, 213, 190 };
    constexpr Bounds inputGainKnob     { 161, 133, 128, 112 };
    constexpr Bounds thdKnob           { 160, 320, 128, 112 };
    constexpr Bounds makeUpKnob        { 862, 183, 213, 190 };
    constexpr Bounds outputMeter       { 1370, 140, 104, 306 };
    constexpr Bounds previousButton    { 105, 595, 54, 54 };
    constexpr Bounds nextButton        { 557, 595, 54, 54 };
    constexpr Bounds presetNameButton  { 168, 601, 376, 45 };
    constexpr Bounds saveButton        { 670, 596, 130, 52 };
    constexpr Bounds initButton        { 808, 596, 130, 52 };
    constexpr Bounds modeSwitch        { 168, 484, 112, 42 };
    constexpr Bounds bypassButton      { 1248, 596, 130, 52 };
    /* The three meters share y = 140 and height 306, so their scales line up. */
    constexpr Bounds inputMeter        { 1150, 140, 104, 306 };
    constexpr Bounds logoLink          { 1400, 600, 176, 40 };
    constexpr Bounds gainReductionMeter { 1272, 140, 66, 306 };

    /** Knob strips: 128 frames stacked vertically. */
    constexpr int knobFrames = 128;
}

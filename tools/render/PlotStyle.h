#pragma once

#include <juce_graphics/juce_graphics.h>

#include <initializer_list>
#include <utility>
#include <vector>

/** The look the renderer's pictures share: colours, fonts, frames, grids and legends. */
namespace plotStyle
{
    const juce::Colour background { 0xff1b1f27 }, panel { 0xff232833 }, grid { 0xff3a4150 },
                       text { 0xffd8dde6 }, dim { 0xff8e97a8 }, inputColour { 0xff6f8fb8 },
                       outputColour { 0xfff0a030 }, reductionColour { 0xffe05555 }, thresholdColour { 0xff60c080 };

    juce::Font font (float height, bool bold = false);

    /** The value with its sign when above 0 ("+6.0", "0.0", "-3.5"). */
    juce::String signedNumber (float value, int decimals);

    /** y of a value between top and bottom (clamped to them) in the area. */
    float mapY (float db, float top, float bottom, juce::Rectangle<float> area);

    /** x of a value between left and right (clamped to them) in the area. */
    float mapX (float value, float left, float right, juce::Rectangle<float> area);

    /** A panel with its caption above it. */
    void drawFrame (juce::Graphics&, juce::Rectangle<float> area, const juce::String& caption);

    /** Horizontal lines every step from top down to bottom, labelled on the left if asked. */
    void drawDbGrid (juce::Graphics&, juce::Rectangle<float> area, float top, float bottom, float step, bool leftLabels);

    /** Vertical lines and labels in seconds from 0 to seconds across the area, a round step apart. */
    void drawTimeAxis (juce::Graphics&, juce::Rectangle<float> area, double seconds);

    /** Positions across the area with their labels. */
    using Ticks = std::vector<std::pair<float, juce::String>>;

    /** Whole dB from right down to left, step apart, labelled with their sign ("+6", "0", "-54"). */
    Ticks dbTicks (juce::Rectangle<float> area, float left, float right, float step);

    /** Vertical lines at the ticks, each labelled under the area, and the axis caption under them. */
    void drawXAxis (juce::Graphics&, juce::Rectangle<float> area, const Ticks& ticks, const juce::String& caption);

    /** Colour swatches with their labels in a row from at. */
    void drawLegend (juce::Graphics&, juce::Point<float> at, std::initializer_list<std::pair<juce::Colour, juce::String>> entries);
}

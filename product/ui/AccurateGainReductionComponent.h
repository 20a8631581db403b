#pragma once

#include "MeterScale.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The compressor's gain reduction as a bar hanging from the top, with the
    deepest recent reduction held as a line. The editor feeds it.
*/
class AccurateGainReductionComponent : public juce::Component
{
public:
    AccurateGainReductionComponent() = default;

    void setDecibelRange (float minimum, float maximum, float skew);
    void setRefreshRate (int rate);
    /** Only reductions (negative dB) change the display. */
    void setGainReduction (float decibels);

    void resized() override;
    void paint (juce::Graphics&) override;

    /** Bar length as a proportion of the scale (0..1). */
    float getValue() const noexcept { return value; }
    float getPeak() const noexcept { return peak; }

    juce::Colour scaleColour { 0xffd3d3d3 };
    bool peakHold = true;

private:
    bool customGradient = false;
    juce::ColourGradient gradient;
    MeterScale::PeakLine peakLine { 90 };
    float peak = 0.0f;
    MeterScale::DecibelRange scale;
    float topMargin = 8.0f, scaleWidth = 30.0f;
    float bottom = 0.0f, barAreaWidth = 0.0f;
    float value = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AccurateGainReductionComponent)
};

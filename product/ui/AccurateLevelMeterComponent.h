#pragma once

#include "MeterScale.h"
#include "framework/LevelMeter.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    A stereo meter: two bars on a skewed decibel scale with labelled ticks, a
    held peak line per channel and, on the input meter, the threshold marker.
    Fed by a LevelMeter on the message thread.
*/
class AccurateLevelMeterComponent : public juce::Component,
                                    private quillon::LevelMeter::Listener
{
public:
    AccurateLevelMeterComponent() = default;
    ~AccurateLevelMeterComponent() override;

    void setLevelMeter (quillon::LevelMeter*);
    void setDecibelRange (float minimum, float maximum, float skew);
    void setGradient (const juce::ColourGradient&);
    void setScaleOnRight();
    void setMarkerColour (juce::Colour c) { markerColour = c; }
    void setThresholdMarker (float decibels);
    float getBottom() const noexcept { return bottom; }

    void levelsChanged (float left, float right) override;

    void resized() override;
    void paint (juce::Graphics&) override;

    /** Bar length as a proportion of the scale (0..1). */
    float getLevel (int channel) const noexcept { return channel == 0 ? levelLeft : levelRight; }
    float getPeak (int channel) const noexcept { return channel == 0 ? peakLeft : peakRight; }
    float getMarkerY() const noexcept { return markerY; }
    bool isMarkerVisible() const noexcept { return markerVisible; }
    /** Where the scale puts dB, in pixels from the top. */
    float yForDecibels (float dB) const;

    juce::Colour scaleColour { 0xffd3d3d3 };
    bool peakHold = true;

private:
    float yFor (float proportion) const noexcept { return bottom - (bottom - topMargin) * proportion; }

    juce::Colour markerColour { 0xffd3d3d3 };
    bool scaleOnRight = false;
    bool customGradient = false;
    juce::ColourGradient gradient;
    MeterScale::PeakLine peakLineLeft { 40 }, peakLineRight { 40 };
    float peakLeft = 0.0f, peakRight = 0.0f;
    bool markerVisible = false;
    float markerY = 0.0f;
    MeterScale::DecibelRange scale;
    float topMargin = 8.0f, scaleWidth = 50.0f;
    float bottom = 0.0f, barAreaWidth = 0.0f;
    float levelLeft = 0.0f, levelRight = 0.0f;
    quillon::LevelMeter* levelMeter = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AccurateLevelMeterComponent)
};

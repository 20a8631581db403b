#include "AccurateGainReductionComponent.h"

AccurateGainReductionComponent::AccurateGainReductionComponent()
{
    hold.holdFrames = 90;
}

void AccurateGainReductionComponent::setDecibelRange (float minimum, float maximum, float skew)
{
    range = juce::NormalisableRange<float> (minimum, maximum, 0.0f, skew);
    maximumMark = MeterScale::indexOf (maximum);
    minimumMark = MeterScale::indexOf (minimum);
}

void AccurateGainReductionComponent::setRefreshRate (int rate)
{
    envelope.detectorRate = rate;
    envelope.attackCoeff = 0.0;
    envelope.setReleaseMs (300.0);
}

void AccurateGainReductionComponent::setGainReduction (float decibels)
{
    // 0, positive and NaN alike: the compressor's value before its first block is 1.
    if (! (decibels < 0.0f))
        return;

    value = 1.0f - range.convertTo0to1 (juce::jmax (decibels, -96.0f));

    if (peakHold)
        peak = (float) envelope.process (hold.update (value));

    repaint();
}

void AccurateGainReductionComponent::resized()
{
    bottom = (float) getHeight() - 2.0f * topMargin;
    barAreaWidth = (float) getWidth() - scaleWidth;

    if (! customGradient)
        gradient = juce::ColourGradient (juce::Colour (0xffffa500), 0.0f, 0.0f,
                                         juce::Colour (0xffff4500), 0.0f, 0.2f * bottom, false);
}

void AccurateGainReductionComponent::paint (juce::Graphics& g)
{
    if (minimumMark >= 0 && maximumMark >= 0)
    {
        g.setColour (scaleColour);
        for (int i = minimumMark; i >= maximumMark; --i)
        {
            const auto y = bottom - (bottom - topMargin) * range.convertTo0to1 (MeterScale::marks[i]);
            MeterScale::drawTick (g, 16.0f, y);
            MeterScale::drawTick (g, barAreaWidth + 23.0f, y);
        }
    }

    g.setGradientFill (gradient);
    g.fillRect (scaleWidth, topMargin, barAreaWidth - 14.0f, value * bottom);

    g.setColour (juce::Colour (0xffd3d3d3));
    g.fillRect (scaleWidth, topMargin + bottom * peak, barAreaWidth - 15.0f, 2.0f);
}

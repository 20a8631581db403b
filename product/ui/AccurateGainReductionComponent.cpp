/*
 * Converts gain reduction in decibels to a 0 to 1 bar length and paints it growing down from the
 * top margin. setGainReduction stores that length and the held peak, then asks for a repaint;
 * resized supplies the geometry paint reads. The decibel range has to be set before values arrive,
 * because they are stored already converted.
 */
#include "AccurateGainReductionComponent.h"

void AccurateGainReductionComponent::setDecibelRange (float minimum, float maximum, float skew)
{
    scale.set (minimum, maximum, skew);
}

void AccurateGainReductionComponent::setRefreshRate (int rate)
{
    peakLine.setRefreshRate (rate, 300.0);
}

void AccurateGainReductionComponent::setGainReduction (float decibels)
{
    // 0, positive and NaN alike: the compressor's value before its first block is 1.
    if (! (decibels < 0.0f))
        return;

    // The scale rises with the decibels, so the inversion makes a deeper cut a longer bar:
    // position 0.75 gives length 0.25.
    value = 1.0f - scale.range.convertTo0to1 (juce::jmax (decibels, -96.0f));

    if (peakHold)
        peak = peakLine.update (value);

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
    if (scale.hasMarks())
    {
        g.setColour (scaleColour);
        for (int i = scale.minimumMark; i >= scale.maximumMark; --i)
        {
            const auto y = bottom - (bottom - topMargin) * scale.range.convertTo0to1 (MeterScale::marks[i]);
            MeterScale::drawTick (g, 16.0f, y);
            MeterScale::drawTick (g, barAreaWidth + 23.0f, y);
        }
    }

    g.setGradientFill (gradient);
    // With a height of 216, bottom is 200, so a value of 0.5 fills from y = 8 to y = 108.
    g.fillRect (scaleWidth, topMargin, barAreaWidth - 14.0f, value * bottom);

    g.setColour (juce::Colour (0xffd3d3d3));
    g.fillRect (scaleWidth, topMargin + bottom * peak, barAreaWidth - 15.0f, 2.0f);
}

/*
 * Turns the linear levels of two channels into 0 to 1 positions on a decibel scale and paints them
 * as bars with peak lines, ticks and a marker. An attached meter calls levelsChanged, which stores
 * levels and peaks and asks for a repaint; paint works from those stored values and the geometry
 * made in resized. Set the decibel range before levels arrive.
 */
#include "AccurateLevelMeterComponent.h"

#include <cmath>

AccurateLevelMeterComponent::~AccurateLevelMeterComponent()
{
    // The meter holds a pointer to this listener, so it has to be dropped here. The meter must
    // therefore outlive this component or be detached first with setLevelMeter (nullptr).
    if (levelMeter != nullptr)
        levelMeter->removeListener (this);
}

void AccurateLevelMeterComponent::setLevelMeter (quillon::LevelMeter* meter)
{
    if (levelMeter != nullptr)
        levelMeter->removeListener (this);

    levelMeter = meter;
    if (levelMeter == nullptr)
        return;

    levelMeter->addListener (this);

    for (auto* line : { &peakLineLeft, &peakLineRight })
        line->setRefreshRate (quillon::LevelMeter::refreshRate, 200.0);
}

void AccurateLevelMeterComponent::setDecibelRange (float minimum, float maximum, float skew)
{
    scale.set (minimum, maximum, skew);
}

void AccurateLevelMeterComponent::setGradient (const juce::ColourGradient& g)
{
    gradient = g;
    customGradient = true;
    repaint();
}

void AccurateLevelMeterComponent::setScaleOnRight()
{
    scaleOnRight = true;
    repaint();
}

void AccurateLevelMeterComponent::setThresholdMarker (float decibels)
{
    markerVisible = true;
    // The pixel position is worked out once, from the current range and height, so both must be
    // set first and a change to either needs another call.
    markerY = yForDecibels (decibels);
    repaint();
}

float AccurateLevelMeterComponent::yForDecibels (float dB) const
{
    return yFor (scale.range.convertTo0to1 (dB));
}

void AccurateLevelMeterComponent::levelsChanged (float left, float right)
{
    const auto& range = scale.range;
    const auto toLevel = [&range] (float v)
    {
        // Zero, negative and NaN levels take the -96 dB branch, which keeps them out of the
        // logarithm; 0.1 gives -20 dB. The limit below then holds the result within the scale.
        const auto dB = v > 0.0f ? (float) (20.0 * std::log10 ((double) v)) : -96.0f;
        return range.convertTo0to1 (juce::jlimit (range.start, range.end, dB));
    };

    levelLeft = toLevel (left);
    levelRight = toLevel (right);

    if (peakHold)
    {
        peakLeft = peakLineLeft.update (levelLeft);
        peakRight = peakLineRight.update (levelRight);
    }

    repaint();
}

void AccurateLevelMeterComponent::resized()
{
    bottom = (float) getHeight() - 2.0f * topMargin;
    barAreaWidth = (float) getWidth() - scaleWidth - 4.0f;

    if (! customGradient)
    {
        // Gradient points are absolute pixels, so they follow the height: with bottom at 300, red
        // sits at y = 24 and green at y = 240.
        gradient = juce::ColourGradient (juce::Colour (0xffff0000), 0.0f, 0.08f * bottom,
                                         juce::Colour (0xff008000), 0.0f, 0.8f * bottom, false);
        // Equal colours at 0.25 and 0.5 make a flat band between the two blends, from y = 78 to y
        // = 132 in that example.
        gradient.addColour (0.5, juce::Colour (0xff9acd32));
        gradient.addColour (0.25, juce::Colour (0xff9acd32));
    }
}

void AccurateLevelMeterComponent::paint (juce::Graphics& g)
{
    const auto w = barAreaWidth / 2.0f;
    const auto span = bottom - topMargin;

    if (scale.hasMarks())
    {
        g.setColour (scaleColour);
        const juce::Font plain (16.0f);
        g.setFont (juce::Font (getLookAndFeel().getTypefaceForFont (plain)).withHeight (16.0f));

        for (int i = scale.minimumMark; i >= scale.maximumMark; --i)
        {
            const auto m = MeterScale::marks[i];
            const auto y = yForDecibels (m);
            // Half the 16 pixel text height is taken off, to centre the label on its tick.
            const auto labelY = (int) std::nearbyint (y) - 8;
            const auto labelWidth = scaleOnRight ? (int) (barAreaWidth + 38.0f) : 32;
            g.drawText (juce::String ((int) m), 4, labelY, labelWidth, 16, juce::Justification::centredRight, false);
            MeterScale::drawTick (g, scaleOnRight ? barAreaWidth + 10.0f : 40.0f, y);
        }
    }

    const auto leftX = scaleOnRight ? 1.0f : scaleWidth;
    const auto rightX = scaleOnRight ? w + 3.0f : scaleWidth + w + 2.0f;

    g.setGradientFill (gradient);
    // Both bars stand on bottom: with bottom at 300 and a level of 0.5, yFor gives 154 and the
    // height is 146.
    g.fillRect (leftX, yFor (levelLeft), w, span * levelLeft);
    g.fillRect (rightX, yFor (levelRight), w, bottom - yFor (levelRight));

    g.setColour (juce::Colour (0xffd3d3d3));
    g.fillRect (leftX, yFor (peakLeft), w, 3.0f);
    g.fillRect (rightX, yFor (peakRight), w, 3.0f);

    if (markerVisible)
    {
        g.setColour (markerColour);
        g.fillRect (scaleWidth, markerY, 2.0f * w + 4.0f, 2.0f);
    }
}

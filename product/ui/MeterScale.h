#pragma once

#include "framework/EnvelopeDetector.h"

#include <juce_graphics/juce_graphics.h>

/** The decibel marks both meter kinds draw, top of the scale first. */
namespace MeterScale
{
    inline constexpr float marks[] { 3.0f, 0.0f, -3.0f, -6.0f, -9.0f, -12.0f, -18.0f, -24.0f, -36.0f, -48.0f, -96.0f };
    inline constexpr int numMarks = (int) (sizeof (marks) / sizeof (marks[0]));

    /** Position of the first mark equal to dB, -1 when it is not a mark. */
    inline int indexOf (float dB) noexcept
    {
        for (int i = 0; i < numMarks; ++i)
            if (marks[i] == dB)
                return i;
        return -1;
    }

    /** The decibel range a meter maps onto its length, and where its ends sit in the marks. */
    struct DecibelRange
    {
        juce::NormalisableRange<float> range { 0.0f, 1.0f };
        int maximumMark = 0, minimumMark = numMarks - 1;

        void set (float minimum, float maximum, float skew)
        {
            range = juce::NormalisableRange<float> (minimum, maximum, 0.0f, skew);
            maximumMark = indexOf (maximum);
            minimumMark = indexOf (minimum);
        }

        /** Marks are drawn only when both ends are marks. */
        bool hasMarks() const noexcept { return minimumMark >= 0 && maximumMark >= 0; }
    };

    /**
        A peak line: a new maximum is held for holdFrames refreshes, then the
        held value follows the level; the line falls smoothly with the release.
    */
    struct PeakLine
    {
        PeakLine (int framesToHold) noexcept : holdFrames (framesToHold) {}

        void setRefreshRate (double rate, double releaseMs) noexcept
        {
            envelope.detectorRate = rate;
            envelope.attackCoeff = 0.0;
            envelope.setReleaseMs (releaseMs);
        }

        /** Takes the refresh's level and returns the line's position. */
        float update (float value) noexcept
        {
            if (value > held)
            {
                held = value;
                counter = 0;
            }
            if (++counter >= holdFrames)
                held = value;
            return (float) envelope.process (held);
        }

        int holdFrames;
        int counter = 0;
        float held = 0.0f;
        quillon::EnvelopeDetector envelope;
    };

    /** A 5 x 2 tick, as an outline of thickness 4 around it would draw. */
    inline void drawTick (juce::Graphics& g, float x, float y)
    {
        g.drawRect (juce::Rectangle<float> (x, y, 5.0f, 2.0f), 4.0f);
    }
}

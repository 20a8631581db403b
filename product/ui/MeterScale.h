#pragma once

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

    /** Holds a new maximum for holdFrames refreshes, then follows; returns the held value. */
    struct PeakHold
    {
        int holdFrames = 40;
        int counter = 0;
        float held = 0.0f;

        float update (float value) noexcept
        {
            if (value > held)
            {
                held = value;
                counter = 0;
            }
            if (++counter >= holdFrames)
                held = value;
            return held;
        }
    };

    /** A 5 x 2 tick, as an outline of thickness 4 around it would draw. */
    inline void drawTick (juce::Graphics& g, float x, float y)
    {
        g.drawRect (juce::Rectangle<float> (x, y, 5.0f, 2.0f), 4.0f);
    }
}

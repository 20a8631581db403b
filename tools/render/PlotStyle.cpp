/*
 * Maps values to positions inside a rectangle and draws the frame, grid, axes and legend around a
 * plot. The dB grid and ticks go through mapY and mapX, so a curve mapped with the same limits
 * lines up with them. drawFrame fills the area, so it has to come before whatever is drawn inside.
 * Captions and labels lie outside the area, and callers need to leave margins for them: 28 above,
 * 46 on the left for dB labels and 40 below for an axis with a caption.
 */
#include "PlotStyle.h"

namespace plotStyle
{
    juce::Font font (float height, bool bold)
    {
        return juce::Font (juce::Font::getDefaultSansSerifFontName(), height, bold ? juce::Font::bold : juce::Font::plain);
    }

    juce::String signedNumber (float value, int decimals)
    {
        return (value > 0.0f ? "+" : "") + juce::String (value, decimals);
    }

    float mapY (float db, float top, float bottom, juce::Rectangle<float> area)
    {
        // bottom must not be above top. The top value lands on the area's upper edge, as y grows
        // downwards: from 0 down to -60 dB, -15 lies a quarter of the way down.
        const auto clamped = juce::jlimit (bottom, top, db);
        return juce::jmap (clamped, top, bottom, area.getY(), area.getBottom());
    }

    float mapX (float value, float left, float right, juce::Rectangle<float> area)
    {
        return juce::jmap (juce::jlimit (left, right, value), left, right, area.getX(), area.getRight());
    }

    void drawFrame (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& caption)
    {
        g.setColour (panel);
        g.fillRect (area);
        g.setColour (text);
        g.setFont (font (17.0f, true));
        // The caption's strip is 24 high and ends 4 above the panel.
        g.drawText (caption, area.withHeight (24.0f).translated (0.0f, -28.0f), juce::Justification::bottomLeft);
    }

    void drawDbGrid (juce::Graphics& g, juce::Rectangle<float> area, float top, float bottom, float step, bool leftLabels)
    {
        g.setFont (font (13.0f));
        // The small slack keeps the bottom line when repeated subtraction drifts slightly below
        // it. step must be above 0, or the loop does not end.
        for (auto db = top; db >= bottom - 0.001f; db -= step)
        {
            const auto y = mapY (db, top, bottom, area);
            g.setColour (grid);
            g.drawHorizontalLine ((int) y, area.getX(), area.getRight());
            g.setColour (dim);
            const auto label = (db > 0 ? "+" : "") + juce::String ((int) db);
            if (leftLabels)
                g.drawText (label, juce::Rectangle<float> (area.getX() - 46.0f, y - 8.0f, 40.0f, 16.0f), juce::Justification::centredRight);
        }
    }

    Ticks dbTicks (juce::Rectangle<float> area, float left, float right, float step)
    {
        Ticks ticks;
        // Ticks come out from right to left, starting exactly at right. Labels keep only the whole
        // part of a value, so right and step should be whole numbers, and step above 0.
        for (auto db = right; db >= left; db -= step)
            ticks.emplace_back (mapX (db, left, right, area), (db > 0 ? "+" : "") + juce::String ((int) db));
        return ticks;
    }

    void drawXAxis (juce::Graphics& g, juce::Rectangle<float> area, const Ticks& ticks, const juce::String& caption)
    {
        g.setFont (font (13.0f));
        for (const auto& [x, label] : ticks)
        {
            g.setColour (grid);
            g.drawVerticalLine ((int) x, area.getY(), area.getBottom());
            g.setColour (dim);
            g.drawText (label, juce::Rectangle<float> (x - 30.0f, area.getBottom() + 4.0f, 60.0f, 16.0f), juce::Justification::centred);
        }
        // Starts 22 below the area, just under the tick labels, which end at 20.
        g.drawText (caption, area.withY (area.getBottom() + 22.0f).withHeight (18.0f), juce::Justification::centred);
    }

    void drawLegend (juce::Graphics& g, juce::Point<float> at, std::initializer_list<std::pair<juce::Colour, juce::String>> entries)
    {
        g.setFont (font (14.0f));
        for (const auto& [colour, label] : entries)
        {
            g.setColour (colour);
            g.fillRect (at.x, at.y + 4.0f, 18.0f, 8.0f);
            g.setColour (text);
            g.drawText (label, juce::Rectangle<float> (at.x + 24.0f, at.y - 2.0f, 160.0f, 20.0f), juce::Justification::centredLeft);
            // Moves on by the swatch and its gap (24), the label's width and 8 more before the
            // next swatch. at is a copy, so the caller's point stays put.
            at.x += 32.0f + (float) font (14.0f).getStringWidth (label);
        }
    }

    void drawTimeAxis (juce::Graphics& g, juce::Rectangle<float> area, double seconds)
    {
        const double steps[] = { 0.1, 0.2, 0.5, 1, 2, 5, 10, 20, 30, 60, 120, 300, 600, 1200, 3600 };
        auto step = 0.0;
        // Takes the first step that divides the length into at most 12 parts: for 45 seconds, 2
        // would give 22.5 parts and 5 gives 9.
        for (auto s : steps)
            if (seconds / s <= 12.0) { step = s; break; }

        // Longer than 12 hours: whole hours times 1, 2 or 5 times a power of ten, still at most 12 ticks.
        for (auto hours = 1.0; step == 0.0 && std::isfinite (seconds); hours *= 10.0)
            for (auto m : { 1.0, 2.0, 5.0 })
                if (step == 0.0 && seconds / (3600.0 * hours * m) <= 12.0)
                    step = 3600.0 * hours * m;
        // An infinite or NaN length finds no step. With a step of 0, the loop below would never
        // reach an infinite end.
        if (step == 0.0)
            return;

        g.setFont (font (13.0f));
        for (auto t = 0.0; t <= seconds + 1e-9; t += step)
        {
            // The lower limit avoids dividing by zero for a length of 0, which draws a single line
            // at the left edge.
            const auto x = area.getX() + (float) (t / juce::jmax (seconds, 1e-9)) * area.getWidth();
            g.setColour (grid);
            g.drawVerticalLine ((int) x, area.getY(), area.getBottom());
            g.setColour (dim);
            g.drawText (juce::String (t, step < 1.0 ? 1 : 0) + " s", juce::Rectangle<float> (x - 30.0f, area.getBottom() + 4.0f, 60.0f, 16.0f),
                        juce::Justification::centred);
        }
    }
}

/*
 * Draws the frequency response as two panels, gain and phase, over one logarithmic frequency axis,
 * with the key figures as text below. drawFrequencyResponse calls drawMagnitude and drawPhase,
 * which both place their tones through mapLogHz, so a frequency has the same relative position in
 * either panel. Tones without a usable value leave a gap in the line instead of being bridged. The
 * text is written last, from the same data, through the helper that looks up the tone nearest a
 * given frequency.
 */
#include "DatasheetPlotParts.h"
#include "tools/render/PlotStyle.h"

#include <cmath>

namespace
{
    using namespace plotStyle;

    constexpr float lowHz = 5.0f, highHz = 24000.0f, magnitudeTop = 6.0f, magnitudeBottom = -78.0f;

    float mapLogHz (float hz, juce::Rectangle<float> area)
    {
        // Equal ratios take equal widths: 1 kHz lies at log (200) / log (4800), about 0.63 of the
        // way across. Anything under 5 Hz, zero included, is raised to 5 Hz and lands on the left
        // edge, so the logarithm never sees zero.
        return mapX (std::log (juce::jmax (hz, lowHz) / lowHz), 0.0f, std::log (highHz / lowHz), area);
    }

    void drawFrequencyAxis (juce::Graphics& g, juce::Rectangle<float> area)
    {
        Ticks ticks;
        // Steps of 1, 2 and 5 per decade are spaced almost evenly on the logarithmic axis; from
        // 1000 up the label is in whole thousands, as in "2 k".
        for (auto hz : { 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000 })
            ticks.emplace_back (mapLogHz ((float) hz, area), hz >= 1000 ? juce::String (hz / 1000) + " k" : juce::String (hz));
        drawXAxis (g, area, ticks, "frequency (Hz)");
    }

    void drawMagnitude (juce::Graphics& g, const FrequencyResponseData& r, juce::Rectangle<float> area)
    {
        drawFrame (g, area, "Frequency response: gain against 1 kHz (dB)");
        drawDbGrid (g, area, magnitudeTop, magnitudeBottom, 12.0f, true);
        drawFrequencyAxis (g, area);

        g.saveState();
        g.reduceClipRegion (area.toNearestInt());
        juce::Path path;
        auto started = false;
        for (size_t i = 0; i < r.hz.size(); ++i)
        {
            // A tone too weak to measure ends the current line, and the next usable one starts a
            // new sub-path. Without this, a straight stroke would cross the gap and look like
            // measured data.
            if (r.magnitudeDb[i] < FrequencyResponseData::measurableDb)
            {
                started = false;
                continue;
            }
            const juce::Point<float> p (mapLogHz (r.hz[i], area), mapY (r.magnitudeDb[i], magnitudeTop, magnitudeBottom, area));
            if (! started) path.startNewSubPath (p); else path.lineTo (p);
            started = true;
            g.setColour (outputColour);
            // The dot also keeps a lone tone between two gaps visible, since a sub-path of a
            // single point has no length to stroke.
            g.fillEllipse (juce::Rectangle<float> (4.0f, 4.0f).withCentre (p));
        }
        g.setColour (outputColour);
        g.strokePath (path, juce::PathStrokeType (2.0f));

        // Zero or less means that no lower -3 dB point was found. The ring is set at exactly -3 dB
        // on the scale, not at a measured tone, as the frequency may lie between two of them.
        if (r.lowMinus3DbHz > 0.0f)
        {
            const juce::Point<float> p (mapLogHz (r.lowMinus3DbHz, area), mapY (-3.0f, magnitudeTop, magnitudeBottom, area));
            g.setColour (text);
            g.drawEllipse (juce::Rectangle<float> (11.0f, 11.0f).withCentre (p), 1.5f);
            g.setFont (font (13.0f));
            g.drawText ("-3 dB at " + juce::String (r.lowMinus3DbHz, 1) + " Hz", juce::Rectangle<float> (p.x + 10.0f, p.y + 4.0f, 140.0f, 16.0f),
                        juce::Justification::centredLeft);
        }
        g.restoreState();
    }

    void drawPhase (juce::Graphics& g, const FrequencyResponseData& r, juce::Rectangle<float> area)
    {
        drawFrame (g, area, "Phase against the input (degrees), latency removed");
        g.setFont (font (13.0f));
        // Nine lines from +180 to -180 degrees; the colour switches between grid and dim in each
        // round because the line and its label differ.
        for (auto deg = 180; deg >= -180; deg -= 45)
        {
            const auto y = mapY ((float) deg, 180.0f, -180.0f, area);
            g.setColour (grid);
            g.drawHorizontalLine ((int) y, area.getX(), area.getRight());
            g.setColour (dim);
            g.drawText ((deg > 0 ? "+" : "") + juce::String (deg), juce::Rectangle<float> (area.getX() - 46.0f, y - 8.0f, 40.0f, 16.0f),
                        juce::Justification::centredRight);
        }
        drawFrequencyAxis (g, area);

        // Wrapped to +-180: a jump of more than half a turn between two tones starts a new line.
        g.saveState();
        g.reduceClipRegion (area.toNearestInt());
        juce::Path path;
        auto started = false;
        for (size_t i = 0; i < r.hz.size(); ++i)
        {
            // A phase that isn't finite breaks the line, and the next finite one begins a new
            // part.
            if (! std::isfinite (r.phaseDegrees[i]))
            {
                started = false;
                continue;
            }
            const juce::Point<float> p (mapLogHz (r.hz[i], area), mapY (r.phaseDegrees[i], 180.0f, -180.0f, area));
            // The order of the test matters: started is true only if the tone before was drawn, so
            // i - 1 exists and its phase is finite. From 170 to -175 degrees the difference is
            // 345, which is a wrap and not a fall, so the line starts anew.
            if (! started || std::abs (r.phaseDegrees[i] - r.phaseDegrees[i - 1]) > 180.0f)
                path.startNewSubPath (p);
            else
                path.lineTo (p);
            started = true;
        }
        g.setColour (outputColour);
        g.strokePath (path, juce::PathStrokeType (2.0f));
        g.restoreState();
    }

    /** The value at the tone nearest the frequency, as text. */
    template <typename Format>
    juce::String at (const FrequencyResponseData& r, const std::vector<float>& values, float hz, Format&& format)
    {
        // The index is checked against the values before they are read; a missing or non-finite
        // value becomes "-" and never reaches format.
        const auto i = nearestTone (r, hz);
        return i < values.size() && std::isfinite (values[i]) ? format (values[i]) : juce::String ("-");
    }
}

void drawFrequencyResponse (juce::Graphics& g, const FrequencyResponseData& r, juce::Rectangle<float> magnitude, juce::Rectangle<float> phase)
{
    drawMagnitude (g, r, magnitude);
    drawPhase (g, r, phase);

    auto db = [] (float v) { return signedNumber (v, 1) + " dB"; };
    auto degrees = [] (float v) { return signedNumber (v, 1) + " degrees"; };
    const auto low = r.lowMinus3DbHz > 0.0f ? juce::String (r.lowMinus3DbHz, 1) + " Hz" : juce::String ("none");
    // Without an upper -3 dB point the text names the highest tone played instead, as that is how
    // far the claim holds. The list is tested for being empty before back() is called.
    const auto high = r.highMinus3DbHz > 0.0f ? juce::String (r.highMinus3DbHz / 1000.0f, 2) + " kHz" : "none up to " + juce::String (r.hz.empty() ? 0.0f : r.hz.back() / 1000.0f, 1) + " kHz";

    g.setColour (text);
    g.setFont (font (14.0f));
    // The text may run 80 pixels past the panel; on the sheet that is x = 670, still clear of the
    // phase panel, which starts at 720.
    g.drawMultiLineText ("-3 dB: " + low + " (low), " + high + " (high); at 20 Hz " + at (r, r.magnitudeDb, 20.0f, db)
                             + ", at 20 kHz " + at (r, r.magnitudeDb, 20000.0f, db) + "\n"
                             + "both 20 Hz high-passes (each 3 Butterworth sections) in; gain at 1 kHz " + db (r.gainAt1kHzDb),
                         (int) magnitude.getX(), (int) magnitude.getBottom() + 58, (int) magnitude.getWidth() + 80);
    g.drawMultiLineText ("phase at 100 Hz " + at (r, r.phaseDegrees, 100.0f, degrees) + ", at 1 kHz " + at (r, r.phaseDegrees, 1000.0f, degrees)
                             + "; nothing drawn under " + juce::String ((int) FrequencyResponseData::measurableDb)
                             + " dB, where the tone nears the single-precision rounding\n"
                             + "played: sines 1/12 octave apart from 5 Hz to " + juce::String (r.hz.empty() ? 0.0f : r.hz.back() / 1000.0f, 1)
                             + " kHz at " + juce::String (r.levelDb, 1) + " dBFS (under the threshold), as set, " + juce::String (r.sampleRate / 1000.0, 0) + " kHz",
                         (int) phase.getX(), (int) phase.getBottom() + 58, (int) phase.getWidth());
}

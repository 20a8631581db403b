/*
 * Draws two views of one tone sweep from the same AliasingData: a trace of levels against tone
 * frequency, with notes in numbers, and a spectrogram of output frequency against tone frequency.
 * drawAliasing runs both, and they share the logarithmic tone axis, so a tone has the same
 * relative place across each plot. The vectors in the data run in parallel, with one entry per
 * tone. The code computes no spectra; it maps given levels to points and colours.
 */
#include "DatasheetPlotParts.h"
#include "tools/render/PlotStyle.h"

#include <cmath>

namespace
{
    using namespace plotStyle;

    constexpr float lowHz = 1000.0f, highHz = 20000.0f, levelTop = 0.0f, levelBottom = -140.0f;
    constexpr float colourTop = 0.0f, colourBottom = -140.0f;

    // Equal ratios get equal widths: 1 kHz is the left end, 20 kHz the right, and 2 kHz lies ln 2
    // / ln 20, about 23 %, of the way. The floor of 1 Hz keeps the logarithm finite for a zero
    // frequency.
    float mapLogHz (float hz, juce::Rectangle<float> area)
    {
        return mapX (std::log (juce::jmax (hz, 1.0f) / lowHz), 0.0f, std::log (highHz / lowHz), area);
    }

    void drawToneAxis (juce::Graphics& g, juce::Rectangle<float> area)
    {
        Ticks ticks;
        for (auto hz : { 1000, 2000, 5000, 10000, 20000 })
            ticks.emplace_back (mapLogHz ((float) hz, area), juce::String (hz / 1000) + " k");
        drawXAxis (g, area, ticks, "tone frequency (Hz)");
    }

    // The gradient is built once and then only looked up. Levels are clamped to the colour range:
    // -70 dB gives position 0.5, the purple, and -140 dB or less gives the background colour, so
    // silence vanishes into the plot.
    juce::Colour levelColour (float db)
    {
        static const juce::ColourGradient map = []
        {
            juce::ColourGradient gradient (background, 0.0f, 0.0f, juce::Colour (0xfffff4c8), 1.0f, 0.0f, false);
            gradient.addColour (0.25, juce::Colour (0xff263a70));
            gradient.addColour (0.5, juce::Colour (0xff7a4fb0));
            gradient.addColour (0.75, juce::Colour (0xfff0a030));
            return gradient;
        }();
        return map.getColourAtPosition ((double) juce::jlimit (0.0f, 1.0f, (db - colourBottom) / (colourTop - colourBottom)));
    }

    void drawTrace (juce::Graphics& g, const AliasingData& a, juce::Rectangle<float> area)
    {
        drawFrame (g, area, "Sweep with THD 100 %: output components (dBFS)");
        drawDbGrid (g, area, levelTop, levelBottom, 20.0f, true);
        drawToneAxis (g, area);

        // The same hue as the audible trace, but fainter. That trace comes later in the list, so
        // it covers this one where the two agree.
        const auto allOther = reductionColour.withAlpha (0.45f);
        const std::pair<const std::vector<float>*, juce::Colour> traces[] {
            { &a.toneDb, text }, { &a.largestHarmonicDb, thresholdColour }, { &a.largestOtherDb, allOther }, { &a.largestAudibleOtherDb, reductionColour } };
        // Levels outside the axis would otherwise be drawn over the frame and labels. The clip is
        // lifted again before the legend and the note, which lies below the area.
        g.saveState();
        g.reduceClipRegion (area.toNearestInt());
        for (const auto& [values, colour] : traces)
        {
            juce::Path path;
            // Tells whether the next point continues the line or starts a new piece, so a gap
            // stays open instead of being bridged. A single point between two gaps still shows as
            // its dot.
            auto drawing = false;
            for (size_t i = 0; i < values->size() && i < a.toneHz.size(); ++i)
            {
                // No harmonic falls below half the rate for the highest tones: the trace stops there.
                if ((*values)[i] <= -199.0f) { drawing = false; continue; }
                const juce::Point<float> p (mapLogHz (a.toneHz[i], area), mapY ((*values)[i], levelTop, levelBottom, area));
                if (! drawing) path.startNewSubPath (p); else path.lineTo (p);
                drawing = true;
                g.setColour (colour);
                g.fillEllipse (juce::Rectangle<float> (4.0f, 4.0f).withCentre (p));
            }
            g.setColour (colour);
            g.strokePath (path, juce::PathStrokeType (1.5f));
        }
        g.restoreState();
        drawLegend (g, { area.getX() + 10.0f, area.getBottom() - 26.0f },
                    { { text, "tone" }, { thresholdColour, "harmonic" }, { reductionColour, "other to 20 kHz" }, { allOther, "other, all" } });

        juce::String note ("tones at " + juce::String (juce::roundToInt (a.levelDb)) + " dBFS, 1/12 octave apart, " + juce::String (a.sampleRate / 1000.0, 1)
                           + " kHz; " + juce::String (a.windowLength) + " samples of each, after 0.15 s\n"
                           + "other: all but DC, the tone and its harmonics below " + juce::String (a.sampleRate / 2000.0, 1)
                           + " kHz (aliases and the rest)");
        // Without tones there is no closest one to index. The two searches may pick different
        // tones, so each result is printed with its own frequency. The distance is tone minus
        // other: a tone at -6 dB and an other at -90 dB give 84 dB.
        if (! a.toneHz.empty())
        {
            const auto audible = closestToTheTone (a, a.largestAudibleOtherDb), all = closestToTheTone (a, a.largestOtherDb);
            note << "\nclosest other to 20 kHz: " << juce::String (a.toneDb[audible] - a.largestAudibleOtherDb[audible], 1)
                 << " dB under the tone (the tone at " << juce::String (juce::roundToInt (a.toneHz[audible])) << " Hz)"
                 << "\nclosest in all: " << juce::String (a.toneDb[all] - a.largestOtherDb[all], 1) << " dB under the tone at "
                 << juce::String (juce::roundToInt (a.toneHz[all])) << " Hz, at " << juce::String (juce::roundToInt (a.largestOtherHz[all])) << " Hz";
        }
        g.setColour (text);
        g.setFont (font (14.0f));
        g.drawMultiLineText (note, (int) area.getX(), (int) area.getBottom() + 58, (int) area.getWidth() + 100);
    }

    void drawSpectrogram (juce::Graphics& g, const AliasingData& a, juce::Rectangle<float> area)
    {
        drawFrame (g, area, "The sweep's spectra: output frequency against the tone's");
        g.setColour (background);
        g.fillRect (area);
        const auto nyquist = (float) (a.sampleRate / 2.0);
        const auto binHz = (float) (a.sampleRate / juce::jmax (1, a.windowLength));

        // Each tone's column spans half-way to its neighbours; each pixel row shows its loudest bin, so thin lines stay visible.
        for (size_t s = 0; s < a.spectraDb.size(); ++s)
        {
            const auto& spectrum = a.spectraDb[s];
            // The geometric mean of two tones lies half-way between them on the logarithmic axis.
            // The first and last columns run to the edges of the area.
            const auto left = s == 0 ? area.getX() : mapLogHz (std::sqrt (a.toneHz[s - 1] * a.toneHz[s]), area);
            const auto right = s + 1 == a.spectraDb.size() ? area.getRight() : mapLogHz (std::sqrt (a.toneHz[s] * a.toneHz[s + 1]), area);
            for (auto y = (int) area.getY(); y < (int) area.getBottom(); ++y)
            {
                const auto hzTop = juce::jmap ((float) y, area.getY(), area.getBottom(), nyquist, 0.0f);
                const auto hzBottom = juce::jmap ((float) y + 1.0f, area.getY(), area.getBottom(), nyquist, 0.0f);
                // A row covers the bins from its lower edge, rounded up, to its upper edge,
                // rounded down. With a 24 kHz range over 400 rows and 10 Hz bins, a row spans 60
                // Hz and up to seven bins. A row without a bin keeps -200 and gets the lowest
                // colour.
                const auto from = (size_t) juce::jmax (0.0f, std::ceil (hzBottom / binHz));
                const auto to = juce::jmin (spectrum.size() - 1, (size_t) std::floor (hzTop / binHz));
                auto loudest = -200.0f;
                for (auto b = from; b <= to; ++b)
                    loudest = juce::jmax (loudest, spectrum[b]);
                g.setColour (levelColour (loudest));
                g.fillRect (juce::Rectangle<float> (left, (float) y, right - left, 1.0f));
            }
        }

        g.setFont (font (13.0f));
        // The frequency axis is linear, unlike the tone axis. Labels stop at the last multiple of
        // 4 kHz within half the rate: 24 at 48 kHz, 20 at 44.1 kHz.
        for (auto khz = 0; khz <= (int) (nyquist / 1000.0f); khz += 4)
        {
            const auto y = juce::jmap ((float) khz * 1000.0f, 0.0f, nyquist, area.getBottom(), area.getY());
            g.setColour (dim);
            g.drawText (juce::String (khz) + (khz == 0 ? "" : " k"), juce::Rectangle<float> (area.getX() - 46.0f, y - 8.0f, 40.0f, 16.0f),
                        juce::Justification::centredRight);
        }
        drawToneAxis (g, area);

        // The colour scale.
        const auto bar = juce::Rectangle<float> (area.getX(), area.getBottom() + 52.0f, 300.0f, 12.0f);
        for (auto x = 0; x < (int) bar.getWidth(); ++x)
        {
            // The bar goes through levelColour like the plot, so the two cannot disagree. Its left
            // end is -140 dB, and x = 150 of 300 is -70 dB.
            g.setColour (levelColour (juce::jmap ((float) x, 0.0f, bar.getWidth(), colourBottom, colourTop)));
            g.fillRect (bar.getX() + (float) x, bar.getY(), 1.0f, bar.getHeight());
        }
        g.setColour (dim);
        g.drawText (juce::String ((int) colourBottom), bar.withY (bar.getBottom() + 2.0f).withHeight (16.0f), juce::Justification::centredLeft);
        g.drawText ("0 dBFS", bar.withY (bar.getBottom() + 2.0f).withHeight (16.0f), juce::Justification::centredRight);
        g.setColour (text);
        g.setFont (font (14.0f));
        g.drawMultiLineText ("rising lines: the tone and its harmonics; lines that fall or fold at "
                                 + juce::String (nyquist / 1000.0f, 1) + " kHz: aliases",
                             (int) bar.getRight() + 20, (int) bar.getY() + 11, (int) (area.getRight() - bar.getRight() - 20.0f));
    }
}

// Both parts write below their rectangles, the note from 58 pixels under the trace and the colour
// scale from 52 under the spectrogram, so the caller has to leave room there.
void drawAliasing (juce::Graphics& g, const AliasingData& a, juce::Rectangle<float> trace, juce::Rectangle<float> spectrogram)
{
    drawTrace (g, a, trace);
    drawSpectrogram (g, a, spectrogram);
}

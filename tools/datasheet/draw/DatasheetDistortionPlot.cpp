/*
 * Draws the sheet's two distortion panels: THD+N against input level, and the output spectrum of a
 * 1 kHz tone with its harmonics marked. drawDistortion hands the same DistortionData to one helper
 * per panel; the helpers take the measured figures as they are and turn them into positions and
 * text. Each helper lays down frame, grid and axis, clips to the panel while it draws the data,
 * then restores the state so that its notes can go below the plot.
 */
#include "DatasheetPlotParts.h"
#include "tools/render/PlotStyle.h"

namespace
{
    using namespace plotStyle;

    constexpr float levelLeft = -60.0f, levelRight = 6.0f, thdTop = 0.0f, thdBottom = -100.0f;
    constexpr float spectrumTop = 0.0f, spectrumBottom = -160.0f;
    // Indexed by curve number less one, as curve 0 is taken to be the one with the settings as
    // given. Curves 1, 2 and 3 get colours 0, 1 and 2, and the legend names them in that same
    // order, so the order of the curves in the data matters.
    const juce::Colour thdColours[] { inputColour, thresholdColour, juce::Colour (0xffc080e0) };

    void drawThdPlusNoise (juce::Graphics& g, const DistortionData& d, juce::Rectangle<float> area)
    {
        drawFrame (g, area, "THD+N against input level (dB)");
        drawDbGrid (g, area, thdTop, thdBottom, 10.0f, true);
        drawXAxis (g, area, dbTicks (area, levelLeft, levelRight, 12.0f), "input (dBFS, 1 kHz sine peak)");

        g.saveState();
        // Levels outside the scale still map to points, only beyond the frame; the clip stops them
        // from running over the labels and the neighbouring panel.
        g.reduceClipRegion (area.toNearestInt());
        auto pointOf = [&] (size_t c, size_t i)
        {
            // Neither index is checked here, so a caller must keep i inside both inputDb and the
            // curve's own values; the loops below stop at the shorter of the two.
            return juce::Point<float> (mapX (d.inputDb[i], levelLeft, levelRight, area), mapY (d.curves[c].thdPlusNoiseDb[i], thdTop, thdBottom, area));
        };
        // The fixed settings as lines; the settings as given, which run along one of them, as open rings on top.
        for (size_t c = 0; c < d.curves.size(); ++c)
        {
            // A negative thdPercent marks the curve measured with the settings as given; it is
            // left out here and drawn by the second loop.
            if (d.curves[c].thdPercent < 0.0f)
                continue;
            juce::Path path;
            for (size_t i = 0; i < d.inputDb.size() && i < d.curves[c].thdPlusNoiseDb.size(); ++i)
                if (i == 0) path.startNewSubPath (pointOf (c, i)); else path.lineTo (pointOf (c, i));
            g.setColour (thdColours[(c - 1) % 3]);
            g.strokePath (path, juce::PathStrokeType (1.5f));
        }
        g.setColour (outputColour);
        for (size_t c = 0; c < d.curves.size(); ++c)
            if (d.curves[c].thdPercent < 0.0f)
                for (size_t i = 0; i < d.inputDb.size() && i < d.curves[c].thdPlusNoiseDb.size(); i += 2)
                    g.drawEllipse (juce::Rectangle<float> (8.0f, 8.0f).withCentre (pointOf (c, i)), 1.5f);
        g.restoreState();

        drawLegend (g, { area.getX() + 10.0f, area.getY() + 8.0f },
                    { { outputColour, "as set (rings)" }, { thdColours[0], "THD 0 %" }, { thdColours[1], "50 %" }, { thdColours[2], "100 %" } });

        g.setColour (text);
        g.setFont (font (14.0f));
        g.drawMultiLineText ("the static curve's steps; THD+N: all but the tone and DC, 0 to 24 kHz,\n"
                             "relative to the whole output (-20 dB = 10 %, -40 dB = 1 %)",
                             (int) area.getX(), (int) area.getBottom() + 58, (int) area.getWidth() + 60);
    }

    void drawSpectrum (juce::Graphics& g, const DistortionData& d, juce::Rectangle<float> area)
    {
        // The last bin sits on the right edge: 2401 bins 10 Hz apart give 2400 * 10 = 24000 Hz.
        // The spectrum must hold at least one bin, because size() - 1 is unsigned.
        const auto topHz = (float) (d.binHz * (double) (d.spectrumDb.size() - 1));
        drawFrame (g, area, "Spectrum of the output, 1 kHz at " + signedNumber (d.spectrumInputDb, 1) + " dBFS in, as set (dBFS)");
        drawDbGrid (g, area, spectrumTop, spectrumBottom, 20.0f, true);
        Ticks ticks;
        // The spare 1 Hz keeps the last tick when topHz comes out a rounding error short of a
        // whole number of kHz. An axis up to 24 kHz gets ticks at 0, 2, 4 and on to 24.
        for (auto khz = 0; (float) khz * 1000.0f <= topHz + 1.0f; khz += 2)
            ticks.emplace_back (mapX ((float) khz * 1000.0f, 0.0f, topHz, area), juce::String (khz) + (khz == 0 ? "" : " k"));
        drawXAxis (g, area, ticks, "frequency (Hz)");

        g.saveState();
        g.reduceClipRegion (area.toNearestInt());
        juce::Path path;
        for (size_t i = 0; i < d.spectrumDb.size(); ++i)
        {
            const juce::Point<float> p (mapX ((float) (d.binHz * (double) i), 0.0f, topHz, area), mapY (d.spectrumDb[i], spectrumTop, spectrumBottom, area));
            if (i == 0) path.startNewSubPath (p); else path.lineTo (p);
        }
        g.setColour (outputColour);
        g.strokePath (path, juce::PathStrokeType (1.0f));

        // The tone and its harmonics, marked.
        g.setFont (font (12.0f));
        for (size_t h = 0; h < d.harmonicsDb.size(); ++h)
        {
            // Entry 0 is the tone itself and entry h the harmonic h + 1, so entry 2 lands at 3
            // kHz. The 1 kHz is fixed here and has to match the tone that was played.
            const juce::Point<float> p (mapX (1000.0f * (float) (h + 1), 0.0f, topHz, area), mapY (d.harmonicsDb[h], spectrumTop, spectrumBottom, area));
            g.setColour (text);
            g.drawEllipse (juce::Rectangle<float> (9.0f, 9.0f).withCentre (p), 1.5f);
            // The rings go on for all harmonics, but only H2 to H5 get a label, the same four that
            // the line of figures below lists.
            if (h > 0 && h < 5)
                g.drawText ("H" + juce::String (h + 1), juce::Rectangle<float> (p.x - 15.0f, p.y - 24.0f, 30.0f, 14.0f), juce::Justification::centred);
        }
        g.restoreState();

        juce::String line ("harmonics relative to the tone (dB):");
        // Levels at or below -199 dB count as absent and print as "none". The others are
        // differences in dB: a tone at -6 and a third harmonic at -80 print as "H3 -74.0".
        for (size_t h = 1; h < d.harmonicsDb.size() && h < 5; ++h)
            line << "  H" << juce::String (h + 1) << " " << (d.harmonicsDb[h] <= -199.0f ? juce::String ("none") : juce::String (d.harmonicsDb[h] - d.harmonicsDb[0], 1));
        g.setColour (text);
        g.setFont (font (14.0f));
        g.drawMultiLineText (line + "\nan exact DFT of 0.1 s (100 cycles of the tone, bins " + juce::String (juce::roundToInt (d.binHz)) + " Hz apart), no window",
                             (int) area.getX(), (int) area.getBottom() + 58, (int) area.getWidth());
    }
}

void drawDistortion (juce::Graphics& g, const DistortionData& d, juce::Rectangle<float> levels, juce::Rectangle<float> spectrum)
{
    drawThdPlusNoise (g, d, levels);
    drawSpectrum (g, d, spectrum);
}

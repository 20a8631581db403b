/*
 * Puts the whole datasheet together as one image and writes it as PNG. writeDatasheet calls
 * drawDatasheet, which fills the background, writes the heading and then gives each panel a fixed
 * rectangle of the sheet. The static curve and the latency lines are drawn here; the other panels
 * come from the functions declared in DatasheetPlotParts.h. The panels share only the Graphics
 * object, so each sets the colour and font it needs before it draws.
 */
#include "DatasheetPlot.h"
#include "DatasheetPlotParts.h"
#include "tools/render/PlotStyle.h"

#include <cmath>

namespace
{
    using namespace plotStyle;

    // One range serves both axes, so in a square panel a curve without gain change runs along the
    // diagonal and reduction shows as a bend below it.
    constexpr float curveTop = 6.0f, curveBottom = -60.0f;

    void drawStaticCurve (juce::Graphics& g, const StaticCurveData& c, juce::Rectangle<float> area)
    {
        drawFrame (g, area, "Static curve (output dBFS)");
        drawDbGrid (g, area, curveTop, curveBottom, 6.0f, true);
        drawXAxis (g, area, dbTicks (area, curveBottom, curveTop, 12.0f), "input (dBFS, 1 kHz sine peak)");

        g.saveState();
        g.reduceClipRegion (area.toNearestInt());
        juce::Path computed;
        // inputDb sets the number of points; computedDb and outputDb are read at the same index
        // without a check and must be at least as long.
        for (size_t i = 0; i < c.inputDb.size(); ++i)
        {
            const juce::Point<float> p (mapX (c.inputDb[i], curveBottom, curveTop, area), mapY (c.computedDb[i], curveTop, curveBottom, area));
            if (i == 0) computed.startNewSubPath (p); else computed.lineTo (p);
        }
        g.setColour (dim);
        // The computed curve is as wide as the measured dots are across and lies beneath them, so
        // a dot that leaves the band shows a deviation of the measurement.
        g.strokePath (computed, juce::PathStrokeType (5.0f));

        g.setColour (outputColour);
        for (size_t i = 0; i < c.inputDb.size(); ++i)
            g.fillEllipse (juce::Rectangle<float> (5.0f, 5.0f).withCentre ({ mapX (c.inputDb[i], curveBottom, curveTop, area),
                                                                             mapY (c.outputDb[i], curveTop, curveBottom, area) }));
        g.restoreState();
        drawLegend (g, { area.getX() + 10.0f, area.getY() + 8.0f }, { { outputColour, "measured" }, { dim, "computed" } });

        g.setColour (text);
        g.setFont (font (15.0f));
        const auto nominal = juce::String (juce::roundToInt (c.nominalRatio)) + ":1";
        // Ratio and knee are printed only if the curve reduces at all; otherwise the nominal ratio
        // stands alone. Both texts end with a line break, because the note on the method is
        // appended directly.
        const auto summary = c.reduces ? "measured ratio " + juce::String (c.ratio, 1) + ":1, nominal " + nominal + " (slope from 4 dB above the knee's start)\n"
                                             + "measured knee: input " + juce::String (juce::roundToInt (c.kneeStartDb)) + " to " + juce::String (juce::roundToInt (c.kneeEndDb))
                                             + " dBFS (from 0.1 dB of reduction to the settled slope)\n"
                                       : "no gain reduction up to +6 dBFS (nominal ratio " + nominal + ")\n";
        g.drawMultiLineText (summary + "each step 0.5 s, output RMS of its last 0.1 s (less 20 ms) as a sine's peak",
                             (int) area.getX(), (int) area.getBottom() + 62, (int) area.getWidth() + 60);
    }

    juce::String orNone (double db, const juce::String& unit)
    {
        // Infinite and NaN levels become "none", for instance the minus infinity that a difference
        // of exactly zero gives in dB; otherwise one decimal and the unit.
        return std::isfinite (db) ? juce::String (db, 1) + unit : juce::String ("none");
    }

    void drawLatencyAndNull (juce::Graphics& g, const LatencyNullData& l, const FrequencyResponseData& response, juce::Rectangle<float> area)
    {
        drawFrame (g, area, "Latency and null");
        g.setColour (text);
        g.setFont (font (15.0f));
        const auto oneK = nearestTone (response, 1000.0f);
        // The index from nearestTone is checked before use; if it lies outside the phases, 0.0
        // degrees is printed.
        const auto phaseAt1k = oneK < response.phaseDegrees.size() ? response.phaseDegrees[oneK] : 0.0f;
        // The delay difference is measured minus reported: 130 against 128 gives "2 samples later
        // than reported", and a click that comes early gives a negative number. Only a bypass
        // difference of exactly 0.0 is called an exact null; anything else is printed as a plain
        // amplitude with nine decimals, not in dB.
        const juce::String lines[] {
            "click delay measured " + juce::String (l.measuredSamples) + " samples, reported " + juce::String (l.reportedSamples)
                + " (48 kHz)"
                + (l.measuredSamples == l.reportedSamples ? juce::String (": equal")
                                                          : ": " + juce::String (l.measuredSamples - l.reportedSamples) + " samples later than reported"),
            "bypassed against the input: largest difference "
                + (l.bypassMaxDifference == 0.0 ? juce::String ("0 (exact null)") : juce::String (l.bypassMaxDifference, 9)),
            "as set, 1 kHz at " + juce::String (l.settingsInputDb, 1) + " dBFS (20 dB under the threshold) against the input times input gain and make-up: "
                + "largest difference " + orNone (l.settingsMaxDifferenceDb, " dB") + " relative to the output"
                + " (its phase at 1 kHz: " + juce::String (phaseAt1k, 1) + " degrees)",
        };
        // Three rows of 20 pixels, 26 apart and starting 12 down, end 84 pixels into the panel,
        // which is 100 high; a fourth would run past its lower edge.
        auto y = area.getY() + 12.0f;
        for (const auto& line : lines)
        {
            g.drawText (line, juce::Rectangle<float> (area.getX() + 12.0f, y, area.getWidth() - 24.0f, 20.0f), juce::Justification::centredLeft);
            y += 26.0f;
        }
    }
}

juce::Image drawDatasheet (const DatasheetData& data, const juce::String& title)
{
    juce::Image image (juce::Image::RGB, datasheetWidth, datasheetHeight, true);
    juce::Graphics g (image);
    g.fillAll (background);

    g.setColour (text);
    g.setFont (font (24.0f, true));
    g.drawText (title, 40, 16, 1520, 32, juce::Justification::centredLeft);
    g.setColour (dim);
    g.setFont (font (16.0f));
    g.drawText (data.settings + "; measured on the processor, static curve at "
                    + juce::String ((int) data.staticCurve.sampleRate) + " Hz",
                40, 48, 1520, 22, juce::Justification::centredLeft);

    // The rectangles cover only the plots, while captions go above them and axis labels and notes
    // below. The gaps between rows must leave room for that: the frequency plots end at 1390,
    // their notes start at 1448 and the next row begins at 1550. The last panel ends at 2770 of
    // 2800, so anything taller needs a larger datasheetHeight too.
    drawStaticCurve (g, data.staticCurve, { 90.0f, 130.0f, 500.0f, 500.0f });
    drawTimeResponse (g, data.timeResponses, data.burst, { 720.0f, 130.0f, 840.0f, 640.0f });
    drawFrequencyResponse (g, data.frequencyResponse, { 90.0f, 1010.0f, 500.0f, 380.0f }, { 720.0f, 1010.0f, 840.0f, 380.0f });
    drawDistortion (g, data.distortion, { 90.0f, 1550.0f, 500.0f, 380.0f }, { 720.0f, 1550.0f, 840.0f, 380.0f });
    drawAliasing (g, data.aliasing, { 90.0f, 2090.0f, 500.0f, 380.0f }, { 720.0f, 2090.0f, 840.0f, 380.0f });
    drawLatencyAndNull (g, data.latency, data.frequencyResponse, { 40.0f, 2670.0f, 1520.0f, 100.0f });
    return image;
}

bool writeDatasheet (const DatasheetData& data, const juce::String& title, juce::OutputStream& png)
{
    juce::PNGImageFormat format;
    // The encoder's result is passed on as it is; opening and closing the stream stays with the
    // caller.
    return format.writeImageToStream (drawDatasheet (data, title), png);
}

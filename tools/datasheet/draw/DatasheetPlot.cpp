#include "DatasheetPlot.h"
#include "DatasheetPlotParts.h"
#include "tools/render/PlotStyle.h"

#include <cmath>

namespace
{
    using namespace plotStyle;

    constexpr float curveTop = 6.0f, curveBottom = -60.0f, reductionMax = 24.0f;
    const juce::Colour rateColours[] { juce::Colour (0xff6f8fb8), juce::Colour (0xfff0a030), juce::Colour (0xffc080e0) };

    juce::String ms (float value)
    {
        return value >= 0.0f ? juce::String (value, value < 10.0f ? 2 : 1) + " ms" : juce::String ("-");
    }

    void drawStaticCurve (juce::Graphics& g, const StaticCurveData& c, juce::Rectangle<float> area)
    {
        drawFrame (g, area, "Static curve (output dBFS)");
        drawDbGrid (g, area, curveTop, curveBottom, 6.0f, true);
        drawXAxis (g, area, dbTicks (area, curveBottom, curveTop, 12.0f), "input (dBFS, 1 kHz sine peak)");

        g.saveState();
        g.reduceClipRegion (area.toNearestInt());
        juce::Path computed;
        for (size_t i = 0; i < c.inputDb.size(); ++i)
        {
            const juce::Point<float> p (mapX (c.inputDb[i], curveBottom, curveTop, area), mapY (c.computedDb[i], curveTop, curveBottom, area));
            if (i == 0) computed.startNewSubPath (p); else computed.lineTo (p);
        }
        g.setColour (dim);
        g.strokePath (computed, juce::PathStrokeType (5.0f));

        g.setColour (outputColour);
        for (size_t i = 0; i < c.inputDb.size(); ++i)
            g.fillEllipse (juce::Rectangle<float> (5.0f, 5.0f).withCentre ({ mapX (c.inputDb[i], curveBottom, curveTop, area),
                                                                             mapY (c.outputDb[i], curveTop, curveBottom, area) }));
        g.restoreState();
        drawLegend (g, { area.getX() + 10.0f, area.getY() + 8.0f }, { { outputColour, "measured" }, { dim, "computed" } });

        g.setColour (text);
        g.setFont (font (15.0f));
        const auto summary = c.reduces ? "measured ratio " + juce::String (c.ratio, 1) + ":1 (slope from 4 dB above the knee's start)\n"
                                             + "measured knee: input " + juce::String (juce::roundToInt (c.kneeStartDb)) + " to " + juce::String (juce::roundToInt (c.kneeEndDb))
                                             + " dBFS (from 0.1 dB of reduction to the settled slope)\n"
                                       : juce::String ("no gain reduction up to +6 dBFS\n");
        g.drawMultiLineText (summary + "each step 0.5 s, output RMS of its last 0.1 s (less 20 ms) as a sine's peak",
                             (int) area.getX(), (int) area.getBottom() + 62, (int) area.getWidth() + 60);
    }

    /** Values against time, one trace per rate. */
    template <typename TraceOf>
    void drawOverTime (juce::Graphics& g, const std::vector<TimeResponseData>& responses, juce::Rectangle<float> area,
                       float top, float bottom, TraceOf&& traceOf)
    {
        const auto seconds = datasheetSignals::beforeBurst + datasheetSignals::burst + datasheetSignals::afterBurst;
        drawTimeAxis (g, area, seconds);
        g.saveState();
        g.reduceClipRegion (area.toNearestInt());
        for (size_t r = 0; r < responses.size(); ++r)
        {
            juce::Path path;
            auto started = false;
            traceOf (responses[r], [&] (double t, float v)
            {
                const juce::Point<float> p (area.getX() + (float) (t / seconds) * area.getWidth(), mapY (v, top, bottom, area));
                if (! started) { path.startNewSubPath (p); started = true; } else path.lineTo (p);
            });
            g.setColour (rateColours[r % 3]);
            g.strokePath (path, juce::PathStrokeType (1.5f));
        }
        g.restoreState();
    }

    void drawTimeResponse (juce::Graphics& g, const std::vector<TimeResponseData>& responses, juce::Rectangle<float> area)
    {
        using namespace datasheetSignals;
        const auto envelope = area.withHeight (area.getHeight() * 0.42f);
        const auto reduction = area.withTop (envelope.getBottom() + 70.0f).withHeight (area.getHeight() * 0.42f);

        drawFrame (g, envelope, "Tone burst: output peak level (dBFS), latency removed");
        drawDbGrid (g, envelope, 6.0f, -48.0f, 6.0f, true);
        drawOverTime (g, responses, envelope, 6.0f, -48.0f, [] (const TimeResponseData& r, auto&& add)
        {
            for (size_t i = 0; i < r.envelopeDb.size(); ++i)
                add ((double) i / 1000.0, r.envelopeDb[i]);
        });

        drawFrame (g, reduction, "Published gain reduction (dB), against the input the detector sees");
        drawDbGrid (g, reduction, 0.0f, -reductionMax, 6.0f, true);
        drawOverTime (g, responses, reduction, 0.0f, -reductionMax, [] (const TimeResponseData& r, auto&& add)
        {
            for (size_t i = 0; i < r.reductionDb.size(); ++i)
                add (r.reductionSeconds[i], -r.reductionDb[i]);
        });

        g.setFont (font (14.0f));
        auto legendAt = juce::Point<float> (area.getRight() - 330.0f, envelope.getY() - 26.0f);
        for (size_t r = 0; r < responses.size(); ++r)
        {
            g.setColour (rateColours[r % 3]);
            g.fillRect (legendAt.x, legendAt.y + 4.0f, 18.0f, 8.0f);
            g.setColour (text);
            g.drawText (juce::String (responses[r].sampleRate / 1000.0, 1) + " kHz", juce::Rectangle<float> (legendAt.x + 24.0f, legendAt.y - 2.0f, 80.0f, 20.0f),
                        juce::Justification::centredLeft);
            legendAt.x += 110.0f;
        }

        // Times table below the gain reduction.
        auto row = reduction.getBottom() + 30.0f;
        g.setColour (dim);
        g.setFont (font (14.0f));
        g.drawText ("Burst: 1 kHz, 0.8 s at " + juce::String ((int) burstLowDb) + " dBFS, 0.2 s at " + juce::String ((int) burstHighDb)
                        + " dBFS, 0.8 s back at " + juce::String ((int) burstLowDb) + " dBFS; gain reduction read every "
                        + juce::String (blockSize) + " samples.",
                    juce::Rectangle<float> (area.getX(), row, area.getWidth(), 18.0f), juce::Justification::centredLeft);
        row += 20.0f;
        g.drawText ("Attack and release: time from the step in the input until the gain reduction has made 63 % and 90 % of its change",
                    juce::Rectangle<float> (area.getX(), row, area.getWidth(), 18.0f), juce::Justification::centredLeft);
        row += 20.0f;
        g.drawText ("(- where it changes less than 0.5 dB).",
                    juce::Rectangle<float> (area.getX(), row, area.getWidth(), 18.0f), juce::Justification::centredLeft);
        row += 26.0f;
        const float columns[] { 0.0f, 120.0f, 250.0f, 380.0f, 510.0f };
        const char* headings[] { "rate", "attack 63 %", "attack 90 %", "release 63 %", "release 90 %" };
        g.setColour (text);
        g.setFont (font (14.0f, true));
        for (int c = 0; c < 5; ++c)
            g.drawText (headings[c], juce::Rectangle<float> (area.getX() + columns[c], row, 125.0f, 18.0f), juce::Justification::centredLeft);
        g.setFont (font (14.0f));
        for (const auto& r : responses)
        {
            row += 20.0f;
            const juce::String cells[] { juce::String (r.sampleRate / 1000.0, 1) + " kHz", ms (r.attack.to63Ms), ms (r.attack.to90Ms),
                                         ms (r.release.to63Ms), ms (r.release.to90Ms) };
            for (int c = 0; c < 5; ++c)
                g.drawText (cells[c], juce::Rectangle<float> (area.getX() + columns[c], row, 125.0f, 18.0f), juce::Justification::centredLeft);
        }

        // How much faster the release runs at the higher rates, against the first.
        if (responses.size() > 1 && responses.front().release.to63Ms > 0.0f)
        {
            juce::String line ("release (63 %) against its time at " + juce::String (responses.front().sampleRate / 1000.0, 1) + " kHz:");
            for (size_t r = 1; r < responses.size(); ++r)
                if (responses[r].release.to63Ms > 0.0f)
                    line << (r > 1 ? "," : "") << " " << juce::String (responses[r].release.to63Ms / responses.front().release.to63Ms, 2)
                         << " at " << juce::String (responses[r].sampleRate / 1000.0, 1) << " kHz";
            g.setColour (dim);
            g.drawText (line, juce::Rectangle<float> (area.getX(), row + 26.0f, area.getWidth(), 18.0f), juce::Justification::centredLeft);
        }
    }

    void drawLatencyAndNull (juce::Graphics& g, const LatencyNullData& l, juce::Rectangle<float> area)
    {
        drawFrame (g, area, "Latency and null");
        g.setColour (text);
        g.setFont (font (15.0f));
        const juce::String lines[] {
            "click delay measured " + juce::String (l.measuredSamples) + " samples, reported " + juce::String (l.reportedSamples)
                + " (48 kHz)"
                + (l.measuredSamples == l.reportedSamples ? juce::String (": equal")
                                                          : ": " + juce::String (l.measuredSamples - l.reportedSamples) + " samples later than reported"),
            "bypassed against the input: largest difference "
                + (l.bypassMaxDifference == 0.0 ? juce::String ("0 (exact null)") : juce::String (l.bypassMaxDifference, 9)),
            "built-in defaults (nothing above the threshold of 0 dB: the burst 6 dB lower, peak -6 dBFS) against the input: largest difference "
                + (std::isfinite (l.neutralMaxDifferenceDb) ? juce::String (l.neutralMaxDifferenceDb, 1) + " dBFS" : juce::String ("none"))
                + " (both 20 Hz high-passes stay in)",
        };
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

    drawStaticCurve (g, data.staticCurve, { 90.0f, 130.0f, 500.0f, 500.0f });
    drawTimeResponse (g, data.timeResponses, { 720.0f, 130.0f, 840.0f, 640.0f });
    drawDistortion (g, data.distortion, { 90.0f, 990.0f, 500.0f, 380.0f }, { 720.0f, 990.0f, 840.0f, 380.0f });
    drawAliasing (g, data.aliasing, { 90.0f, 1530.0f, 500.0f, 380.0f }, { 720.0f, 1530.0f, 840.0f, 380.0f });
    drawLatencyAndNull (g, data.latency, { 40.0f, 2110.0f, 1520.0f, 100.0f });
    return image;
}

bool writeDatasheet (const DatasheetData& data, const juce::String& title, juce::OutputStream& png)
{
    juce::PNGImageFormat format;
    return format.writeImageToStream (drawDatasheet (data, title), png);
}

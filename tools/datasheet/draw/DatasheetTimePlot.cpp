/*
 * Draws the response to a tone burst: output level and gain reduction over time, one trace per
 * sample rate, then notes and a table of attack and release times. Both plots go through
 * drawOverTime, which takes a function that feeds it points of time and value, so they share one
 * time scale and line up vertically. strokeRate gives each rate its look in the plots and in the
 * legend alike. Below the plots a running row position carries the layout down, so each text block
 * depends on the one before.
 */
#include "DatasheetPlotParts.h"
#include "tools/render/PlotStyle.h"

#include <algorithm>
#include <cmath>

namespace
{
    using namespace plotStyle;

    // Both spans are whole multiples of the 6 dB grid step, four and nine of them, so the bottom
    // edge falls on a grid line.
    constexpr float reductionMax = 24.0f, envelopeSpan = 54.0f;
    const juce::Colour rateColours[] { juce::Colour (0xff6f8fb8), juce::Colour (0xfff0a030), juce::Colour (0xffc080e0) };

    juce::String ms (float value)
    {
        // A negative time stands for one that could not be determined and prints as "-". Short
        // times get two decimals and longer ones one: 4.567 becomes "4.57 ms" and 12.34 becomes
        // "12.3 ms".
        return value >= 0.0f ? juce::String (value, value < 10.0f ? 2 : 1) + " ms" : juce::String ("-");
    }

    /** The rates' traces often coincide: the first wide underneath, the second dashed over it, the third thin on top. */
    void strokeRate (juce::Graphics& g, const juce::Path& path, size_t rate)
    {
        // Colours and styles repeat after three, so a fourth rate would look like the first.
        g.setColour (rateColours[rate % 3]);
        if (rate % 3 == 1)
        {
            juce::Path dashed;
            const float dashes[] { 9.0f, 6.0f };
            // createDashedStroke returns the outline of the dashes, 9 pixels on and 6 off, already
            // at full width; that is why the result is filled and not stroked.
            juce::PathStrokeType (2.0f).createDashedStroke (dashed, path, dashes, 2);
            g.fillPath (dashed);
        }
        else
        {
            g.strokePath (path, juce::PathStrokeType (rate % 3 == 0 ? 4.5f : 1.2f));
        }
    }

    /** Values against time, one trace per rate. */
    template <typename TraceOf>
    void drawOverTime (juce::Graphics& g, const std::vector<TimeResponseData>& responses, juce::Rectangle<float> area,
                       float top, float bottom, TraceOf&& traceOf)
    {
        // The axis spans the whole signal, quiet part, burst and quiet part again, and a time t
        // maps to the share t / seconds of the width.
        const auto seconds = datasheetSignals::beforeBurst + datasheetSignals::burst + datasheetSignals::afterBurst;
        drawTimeAxis (g, area, seconds);
        g.saveState();
        g.reduceClipRegion (area.toNearestInt());
        for (size_t r = 0; r < responses.size(); ++r)
        {
            juce::Path path;
            auto started = false;
            // traceOf calls the inner function once per point, in order of time; the first point
            // opens the path and the later ones extend it. A response without points leaves the
            // path empty and draws nothing.
            traceOf (responses[r], [&] (double t, float v)
            {
                const juce::Point<float> p (area.getX() + (float) (t / seconds) * area.getWidth(), mapY (v, top, bottom, area));
                if (! started) { path.startNewSubPath (p); started = true; } else path.lineTo (p);
            });
            strokeRate (g, path, r);
        }
        g.restoreState();
    }
}

void drawTimeResponse (juce::Graphics& g, const std::vector<TimeResponseData>& responses, const BurstLevels& levels, juce::Rectangle<float> area)
{
    using namespace datasheetSignals;
    // With the sheet's height of 640 each plot gets 268.8 pixels, and the 70 between them hold the
    // upper time axis and the lower caption.
    const auto envelope = area.withHeight (area.getHeight() * 0.42f);
    const auto reduction = area.withTop (envelope.getBottom() + 70.0f).withHeight (area.getHeight() * 0.42f);

    // The scale follows the output: its loudest millisecond under the top line.
    auto loudest = -200.0f;
    // One maximum over all rates gives them a common scale; with a scale per rate the traces could
    // not be compared.
    for (const auto& r : responses)
        for (auto db : r.envelopeDb)
            loudest = std::max (loudest, db);
    // Rounds up to the 6 dB grid with at least 1 dB to spare: a loudest value of -3.2 gives a top
    // of 0, while -0.5 gives +6. If nothing exceeds -200 the top is +6, so the scale stays
    // sensible without data.
    const auto top = loudest > -200.0f ? 6.0f * std::ceil ((loudest + 1.0f) / 6.0f) : 6.0f;

    drawFrame (g, envelope, "Tone burst: output peak level (dBFS), latency removed");
    drawDbGrid (g, envelope, top, top - envelopeSpan, 6.0f, true);
    drawOverTime (g, responses, envelope, top, top - envelopeSpan, [] (const TimeResponseData& r, auto&& add)
    {
        // The envelope holds one value per millisecond, so the index alone gives the time: entry
        // 250 lies at 0.25 s.
        for (size_t i = 0; i < r.envelopeDb.size(); ++i)
            add ((double) i / 1000.0, r.envelopeDb[i]);
    });

    drawFrame (g, reduction, "Published gain reduction (dB), against the input the detector sees");
    drawDbGrid (g, reduction, 0.0f, -reductionMax, 6.0f, true);
    drawOverTime (g, responses, reduction, 0.0f, -reductionMax, [] (const TimeResponseData& r, auto&& add)
    {
        // Reduction is stored as a positive number and negated here, so 6 dB of reduction is drawn
        // at -6 and the trace dips when the gain does. reductionSeconds must have an entry for
        // each value.
        for (size_t i = 0; i < r.reductionDb.size(); ++i)
            add (r.reductionSeconds[i], -r.reductionDb[i]);
    });

    g.setFont (font (14.0f));
    // The 330 pixels are three entries of 110 each; more rates would push the legend past the
    // right edge.
    auto legendAt = juce::Point<float> (area.getRight() - 330.0f, envelope.getY() - 26.0f);
    for (size_t r = 0; r < responses.size(); ++r)
    {
        juce::Path swatch;
        swatch.startNewSubPath (legendAt.x, legendAt.y + 8.0f);
        swatch.lineTo (legendAt.x + 26.0f, legendAt.y + 8.0f);
        // Swatches use the same function as the traces, so width and dashes match as well as
        // colour.
        strokeRate (g, swatch, r);
        g.setColour (text);
        g.drawText (juce::String (responses[r].sampleRate / 1000.0, 1) + " kHz", juce::Rectangle<float> (legendAt.x + 32.0f, legendAt.y - 2.0f, 80.0f, 20.0f),
                    juce::Justification::centredLeft);
        legendAt.x += 110.0f;
    }

    auto row = reduction.getBottom() + 30.0f;
    g.setColour (dim);
    g.setFont (font (14.0f));
    auto dbfsLevel = [] (float db) { return signedNumber (db, 1) + " dBFS"; };
    const juce::String notes[] {
        "Played: 1 kHz, " + juce::String (beforeBurst, 1) + " s at " + dbfsLevel (levels.lowDb) + ", " + juce::String (burst, 1) + " s at "
            + dbfsLevel (levels.highDb) + ", " + juce::String (afterBurst, 1) + " s back at " + dbfsLevel (levels.lowDb) + ": "
            + juce::String ((int) burstStepDb) + " dB under and over the threshold",
        "with the input gain applied; the gain reduction read every " + juce::String (blockSize)
            + " samples. Attack and release: time from the step in the input",
        "until the gain reduction has made 63 % and 90 % of its change (- where it changes less than 0.5 dB).",
    };
    for (const auto& note : notes)
    {
        g.drawText (note, juce::Rectangle<float> (area.getX(), row, area.getWidth(), 18.0f), juce::Justification::centredLeft);
        row += 20.0f;
    }
    // Takes back the step the loop made after its last note, so that the table's heading sits 26
    // pixels below that note instead of 20.
    row -= 20.0f;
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
        // The order must follow the headings, because columns, headings and cells are matched by
        // index alone.
        const juce::String cells[] { juce::String (r.sampleRate / 1000.0, 1) + " kHz", ms (r.attack.to63Ms), ms (r.attack.to90Ms),
                                     ms (r.release.to63Ms), ms (r.release.to90Ms) };
        for (int c = 0; c < 5; ++c)
            g.drawText (cells[c], juce::Rectangle<float> (area.getX() + columns[c], row, 125.0f, 18.0f), juce::Justification::centredLeft);
    }

    // How much faster the release runs at the higher rates, against the first.
    if (responses.size() > 1 && responses.front().release.to63Ms > 0.0f)
    {
        // Reached only if the first rate has a release time above zero, since it is the divisor. A
        // release of 200 ms at the first rate and 100 ms at another prints 0.50, so values under 1
        // mean faster; rates without a time are left out.
        juce::String line ("release (63 %) against its time at " + juce::String (responses.front().sampleRate / 1000.0, 1) + " kHz:");
        for (size_t r = 1; r < responses.size(); ++r)
            if (responses[r].release.to63Ms > 0.0f)
                line << (r > 1 ? "," : "") << " " << juce::String (responses[r].release.to63Ms / responses.front().release.to63Ms, 2)
                     << " at " << juce::String (responses[r].sampleRate / 1000.0, 1) << " kHz";
        g.setColour (dim);
        g.drawText (line, juce::Rectangle<float> (area.getX(), row + 26.0f, area.getWidth(), 18.0f), juce::Justification::centredLeft);
    }
}

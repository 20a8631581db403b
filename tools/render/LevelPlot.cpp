/*
 * Draws a finished LevelTrace and a transfer function into one fixed-size image and can encode it
 * as PNG. columnPath reduces the trace to one point per pixel column, and drawLevelPlot uses it
 * for the two time panels on the left. The transfer curve on the right comes from
 * settings.transferDb alone, not from the trace. Everything is painted in order, so later strokes
 * lie over earlier ones.
 */
#include "LevelPlot.h"
#include "PlotStyle.h"

namespace
{
    using namespace plotStyle;

    // In dB. The transfer curve uses levelTop and levelBottom for both axes, so equal input and
    // output fall on its diagonal.
    constexpr float levelTop = 6.0f, levelBottom = -60.0f, reductionMax = 24.0f;

    /** One vertical span per pixel column: the loudest window that falls in it. */
    template <typename Value>
    juce::Path columnPath (const LevelTrace& trace, juce::Rectangle<float> area, Value&& value, float top, float bottom, bool fillToBottom)
    {
        juce::Path path;
        const auto columns = (int) area.getWidth();
        const auto windows = trace.getNumWindows();
        if (windows == 0)
            return path;

        // The first column has to open the path. Without windows the path has already been
        // returned empty, so nothing is drawn or closed.
        auto started = false;
        for (int c = 0; c < columns; ++c)
        {
            // Scales column numbers to window numbers. With 60000 windows over 930 columns, column
            // 1 takes windows 64 to 128. With fewer windows than columns, from + 1 still gives
            // each column one window, so neighbouring columns repeat it instead of leaving a gap.
            const auto from = (int) ((juce::int64) c * windows / columns);
            const auto to = juce::jmax (from + 1, (int) ((juce::int64) (c + 1) * windows / columns));
            auto v = -1.0e9f;
            for (int w = from; w < juce::jmin (to, windows); ++w)
                v = juce::jmax (v, value (w));

            const auto x = area.getX() + (float) c;
            const auto y = mapY (v, top, bottom, area);
            if (! started)
            {
                // A filled shape starts on the bottom edge and rises to the first value; a plain
                // line starts at the value itself.
                path.startNewSubPath (x, fillToBottom ? area.getBottom() : y);
                started = true;
            }
            path.lineTo (x, y);
        }

        if (fillToBottom)
        {
            // The last column lies one pixel short of the right edge, so the outline runs to the
            // bottom right corner before it closes along the bottom.
            path.lineTo (area.getRight(), area.getBottom());
            path.closeSubPath();
        }
        return path;
    }
}

juce::Image drawLevelPlot (const LevelTrace& trace, const PlotSettings& settings)
{
    using namespace plotStyle;
    juce::Image image (juce::Image::RGB, 1600, 900, true);
    juce::Graphics g (image);
    g.fillAll (background);

    g.setColour (text);
    g.setFont (font (24.0f, true));
    g.drawText (settings.title, 40, 16, 1520, 32, juce::Justification::centredLeft);
    g.setColour (dim);
    g.setFont (font (16.0f));
    g.drawText (settings.subtitle, 40, 48, 1520, 22, juce::Justification::centredLeft);

    // The last window counts in full even if the audio ends inside it. This matches columnPath,
    // which gives all windows equal width, so the time axis and the curves agree.
    const auto seconds = trace.getNumWindows() * trace.getWindowSeconds();

    // Levels over time.
    const juce::Rectangle<float> levels (90.0f, 130.0f, 930.0f, 400.0f);
    drawFrame (g, levels, "Peak level (dBFS)");
    drawDbGrid (g, levels, levelTop, levelBottom, 6.0f, true);
    drawTimeAxis (g, levels, seconds);
    g.setColour (inputColour.withAlpha (0.75f));
    // The input is filled first and slightly transparent, so the grid shows through and the output
    // line stays visible on top.
    g.fillPath (columnPath (trace, levels, [&] (int w) { return trace.inputDb (w); }, levelTop, levelBottom, true));
    g.setColour (outputColour);
    g.strokePath (columnPath (trace, levels, [&] (int w) { return trace.outputDb (w); }, levelTop, levelBottom, false), juce::PathStrokeType (1.4f));
    drawLegend (g, { levels.getRight() - 300.0f, levels.getY() - 26.0f }, { { inputColour, "input" }, { outputColour, "output" } });

    // Gain reduction over time, hanging from 0 dB.
    const juce::Rectangle<float> reduction (90.0f, 610.0f, 930.0f, 220.0f);
    drawFrame (g, reduction, "Gain reduction (dB)");
    drawDbGrid (g, reduction, 0.0f, -reductionMax, 6.0f, true);
    drawTimeAxis (g, reduction, seconds);
    {
        // Negated because the axis runs from 0 dB at the top down to -24 dB.
        auto path = columnPath (trace, reduction, [&] (int w) { return -trace.reductionDb (w); }, 0.0f, -reductionMax, false);
        g.setColour (reductionColour);
        g.strokePath (path, juce::PathStrokeType (1.6f));
    }
    g.setColour (text);
    g.setFont (font (14.0f));
    g.drawText ("largest " + juce::String (trace.largestReductionDb(), 1) + " dB, average "
                    + juce::String (trace.averageReductionDb(), 1) + " dB",
                reduction.withHeight (20.0f).translated (0.0f, -26.0f), juce::Justification::centredRight);

    // Static transfer curve: output level against a steady input level.
    const juce::Rectangle<float> curve (1130.0f, 130.0f, 420.0f, 420.0f);
    drawFrame (g, curve, "Static transfer curve (output dBFS)");
    drawDbGrid (g, curve, levelTop, levelBottom, 6.0f, true);
    drawXAxis (g, curve, dbTicks (curve, levelBottom, levelTop, 12.0f), "input (dBFS)");

    // The clip keeps the curve, the threshold line and its label inside the frame, even for levels
    // beyond the axes. It must be undone by restoreState before anything is drawn elsewhere.
    g.saveState();
    g.reduceClipRegion (curve.toNearestInt());
    {
        juce::Path identity;
        identity.startNewSubPath (curve.getX(), mapY (levelBottom, levelTop, levelBottom, curve));
        identity.lineTo (curve.getRight(), mapY (levelTop, levelTop, levelBottom, curve));
        const float dashes[] = { 6.0f, 5.0f };
        juce::Path dashed;
        // The dashes come back as an outline, which is why they are filled below and not stroked.
        juce::PathStrokeType (1.0f).createDashedStroke (dashed, identity, dashes, 2);
        g.setColour (dim);
        g.fillPath (dashed);

        // A threshold of -18 dB lies 42 dB into the 66 dB range, so tx is 1130 + 420 * 42 / 66,
        // about 1397.
        const auto tx = juce::jmap (settings.thresholdAtInputDb, levelBottom, levelTop, curve.getX(), curve.getRight());
        g.setColour (thresholdColour);
        g.drawLine (tx, curve.getY(), tx, curve.getBottom(), 1.5f);

        juce::Path transfer;
        // Includes the right edge: 421 points, with c = 0 at -60 dB, c = 210 at -27 dB and c = 420
        // at +6 dB. transferDb is called for each one and must be set, as calling an empty
        // std::function throws.
        for (int c = 0; c <= (int) curve.getWidth(); ++c)
        {
            const auto in = juce::jmap ((float) c, 0.0f, curve.getWidth(), levelBottom, levelTop);
            const auto y = mapY (settings.transferDb (in), levelTop, levelBottom, curve);
            if (c == 0) transfer.startNewSubPath (curve.getX(), y); else transfer.lineTo (curve.getX() + (float) c, y);
        }
        g.setColour (outputColour);
        g.strokePath (transfer, juce::PathStrokeType (2.2f));

        g.setColour (thresholdColour);
        g.setFont (font (14.0f, true));
        // Right of the centre the label goes to the left of the line, where its 200 pixels fit,
        // with a gap of 6 pixels either way.
        const auto labelLeft = tx > curve.getCentreX();
        g.drawText ("threshold " + juce::String (settings.thresholdAtInputDb, 1) + " dB",
                    juce::Rectangle<float> (labelLeft ? tx - 206.0f : tx + 6.0f, curve.getBottom() - 26.0f, 200.0f, 20.0f),
                    labelLeft ? juce::Justification::centredRight : juce::Justification::centredLeft);
    }
    g.restoreState();

    return image;
}

bool writeLevelPlot (const LevelTrace& trace, const PlotSettings& settings, juce::OutputStream& png)
{
    juce::PNGImageFormat format;
    // The image is complete before encoding starts, so an exception while drawing leaves the
    // stream untouched.
    return format.writeImageToStream (drawLevelPlot (trace, settings), png);
}

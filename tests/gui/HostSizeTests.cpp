/*
 * Checks the editor's size from the host's side. The first test reads the limits its constrainer
 * publishes and sends requests through it with setBoundsConstrained. The second calls setSize,
 * which bypasses the constrainer, and measures where the panel lands inside an editor of a foreign
 * shape.
 */
#include "EditorFixture.h"

#include <gtest/gtest.h>

using testing_support::EditorFixture;

namespace
{
    constexpr double panelRatio = 1600.0 / 665.0;
}

TEST (HostSize, EditorTellsHostsItsLimitsAndShape)
{
    EditorFixture f;
    auto editor = f.open();

    EXPECT_TRUE (editor->isResizable());
    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 533);
    EXPECT_EQ (constrainer->getMinimumHeight(), 221);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1600);
    EXPECT_EQ (constrainer->getMaximumHeight(), 665);
    EXPECT_NEAR (constrainer->getFixedAspectRatio(), panelRatio, 1e-3);

    // A host that asks first (LV2 and the Standalone do) gets the panel's shape back.
    for (auto asked : { juce::Rectangle<int> (1000, 500), juce::Rectangle<int> (700, 500), juce::Rectangle<int> (1302, 358) })
    {
        SCOPED_TRACE (asked.toString());
        editor->setBoundsConstrained (asked);
        // Sides are whole pixels, so the ratio can't be exact: the minimum of 533 by 221 gives
        // 2.412 against 2.406.
        EXPECT_NEAR ((double) editor->getWidth() / editor->getHeight(), panelRatio, 0.01);
        EXPECT_GE (editor->getWidth(), 533);
        EXPECT_LE (editor->getWidth(), 1600);
    }
}

TEST (HostSize, ImposedSizesShowTheWholePanelScaledToFitAndCentred)
{
    struct Case { int width, height; const char* what; };
    const Case cases[] {
        { 1000, 500, "taller than the panel" },
        { 700, 500, "much taller" },
        { 1302, 358, "wider than the panel" },
        { 702, 600, "narrow" },
        { 300, 100, "below the minimum" },
        { 150, 400, "below the minimum, tall" },
        { 2400, 1000, "above the maximum" },
        { 1900, 665, "above the maximum, wide" },
        { 1600, 665, "full size" },
        { 800, 332, "half size" },
    };

    EditorFixture f;
    auto editor = f.open();
    auto& panel = *editor->getMainUI();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        editor->setSize (c.width, c.height);

        // The editor keeps what the host gave it: no size of its own to fight over.
        ASSERT_EQ (editor->getWidth(), c.width);
        ASSERT_EQ (editor->getHeight(), c.height);

        // Maps the panel through its transform into editor coordinates, in floats so that
        // fractions survive. At 1000 by 500 the width limits the scale to 0.625, so the panel is
        // about 415.6 high with margins near 42.2 above and below.
        const auto shown = editor->getLocalArea (&panel, panel.getLocalBounds().toFloat());
        EXPECT_GE (shown.getX(), 0.0f);
        EXPECT_GE (shown.getY(), 0.0f);
        EXPECT_LE (shown.getRight(), (float) c.width + 1.0f) << "at most a rounding pixel off the edge";
        EXPECT_LE (shown.getBottom(), (float) c.height + 1.0f);
        EXPECT_TRUE (shown.getWidth() >= (float) c.width - 1.0f || shown.getHeight() >= (float) c.height - 1.0f)
            << "as large as fits";
        EXPECT_NEAR (shown.getX(), (float) c.width - shown.getRight(), 1.0f) << "centred";
        EXPECT_NEAR (shown.getY(), (float) c.height - shown.getBottom(), 1.0f);
        EXPECT_NEAR ((double) shown.getWidth() / shown.getHeight(), panelRatio, 1e-3) << "shape kept";

        // The scale follows the shown panel, not the editor: 1302 by 358 gives about 0.538, not
        // 1302 / 1600. It also passes 1 for sizes above the maximum, as 2400 by 1000 gives 1.5.
        EXPECT_NEAR (editor->getScale(), (double) shown.getWidth() / 1600.0, 1e-6);
        EXPECT_DOUBLE_EQ (f.uiRatio(), editor->getScale()) << "menus follow the shown size";
        // The corner belongs to the editor, not the panel: at 1000 by 500 it starts at y 480, in
        // the margin below the panel.
        EXPECT_EQ (editor->getResizer()->getBounds(), juce::Rectangle<int> (c.width - 20, c.height - 20, 20, 20))
            << "the corner can always be grabbed";
    }
}

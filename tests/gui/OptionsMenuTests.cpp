/*
 * Opens a parameter's context menu inside the editor at full and at half scale and measures its
 * first row, the heading. The font that the look-and-feel gives for the row's height is checked
 * first, then the heading is painted into an image and its alpha scanned for ink. The full-size
 * pass has to run first, because it stores the ratio that the half-size pass is compared with.
 */
#include "EditorFixture.h"
#include "GuiTestSupport.h"
#include "framework/KestrelDefaultLookAndFeel.h"

#include <gtest/gtest.h>

using testing_support::EditorFixture;
using testing_support::runMessageLoop;

namespace
{
    // Searches direct children only, which is enough because the menu is shown with the editor as
    // its parent. Returns null when no visible menu is found.
    juce::Component* openMenuWindow (juce::Component& parent)
    {
        for (auto* c : parent.getChildren())
            if (c->getName() == "menu" && c->isVisible())
                return c;
        return nullptr;
    }

    /** The first and last rows holding any ink, or -1 for none. */
    std::pair<int, int> inkedRows (const juce::Image& image)
    {
        // Alpha must exceed 64 of 255, so faint antialiased edges don't count. Ink in rows 9 to 30
        // gives { 9, 30 }; a blank image keeps both at -1.
        int first = -1, last = -1;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > 64)
                {
                    if (first < 0)
                        first = y;
                    last = y;
                    break;
                }
        return { first, last };
    }
}

TEST (OptionsMenu, HeadingIsScaledWithItsRowAndDrawnWhole)
{
    float fullSizeRatio = 0.0f;

    for (const auto scale : { 1.0, 0.5 })
    {
        SCOPED_TRACE (scale);
        EditorFixture f;
        auto editor = f.openAt (scale);
        auto& knob = editor->getMainUI()->thresholdKnob;
        auto& lookAndFeel = dynamic_cast<quillon::KestrelDefaultLookAndFeel&> (knob.getLookAndFeel());

        auto menu = f.harness.parameter ("thresh").buildContextMenu();
        menu.setLookAndFeel (&lookAndFeel);
        // Inside the editor, as a plug-in's menu may be: no window of its own on the virtual display.
        menu.showMenuAsync (juce::PopupMenu::Options().withParentComponent (editor.get())
                                                      .withTargetComponent (&knob));

        // The window exists as soon as showMenuAsync returns, so no message loop has to run before
        // the search.
        auto* window = openMenuWindow (*editor);
        ASSERT_NE (window, nullptr);
        ASSERT_GT (window->getNumChildComponents(), 1);
        auto* heading = window->getChildComponent (0);
        auto* item = window->getChildComponent (1);
        const auto rowHeight = heading->getHeight();

        const auto font = lookAndFeel.getPopupMenuSectionHeaderFont (rowHeight);
        EXPECT_TRUE (font.isBold());
        if (scale == 1.0)
        {
            EXPECT_FLOAT_EQ (font.getHeight(), 40.0f) << "the full-size look stays";
            fullSizeRatio = font.getHeight() / (float) rowHeight;
        }
        else
        {
            EXPECT_LT (rowHeight, 40);
            // Comparing ratios catches a font that ignores its row: one left at 40 in a row lower
            // than 40 would give more than 1.
            EXPECT_NEAR (font.getHeight() / (float) rowHeight, fullSizeRatio, 0.1f) << "scaled with the row";
            EXPECT_LT (font.getHeight(), lookAndFeel.getPopupMenuFont().getHeight());
        }
        EXPECT_GT (rowHeight, item->getHeight()) << "the heading's row is taller than an item's";

        // Drawn on its own: no glyph reaches the row's top edge, where it would be cut off.
        const auto ink = inkedRows (heading->createComponentSnapshot (heading->getLocalBounds(), false, 1.0f));
        // Row 0 would mean a glyph touches the edge, and -1 that nothing was drawn; both fail
        // here.
        EXPECT_GT (ink.first, 0);
        EXPECT_GT (ink.second - ink.first, (int) (0.5f * font.getAscent())) << "the heading is there";

        // The loop runs while the editor and look-and-feel still exist, so the menu's pending
        // messages are handled before this pass destroys them.
        juce::PopupMenu::dismissAllActiveMenus();
        runMessageLoop (50);
    }
}

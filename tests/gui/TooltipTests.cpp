#include "EditorFixture.h"
#include "GuiTestSupport.h"
#include "VirtualPointer.h"
#include "product/ui/BoostLookAndFeel.h"

#include <gtest/gtest.h>

using testing_support::EditorFixture;
using testing_support::runMessageLoop;

namespace
{
    /** The product's look, noting which tip the tooltip window laid out last. */
    struct RecordingLookAndFeel : BoostLookAndFeel
    {
        juce::Rectangle<int> getTooltipBounds (const juce::String& tip, juce::Point<int> at, juce::Rectangle<int> area) override
        {
            lastTip = tip;
            return BoostLookAndFeel::getTooltipBounds (tip, at, area);
        }
        juce::String lastTip;
    };

    /** An editor on the virtual display, with the real pointer moved over its controls. */
    struct ShownEditor
    {
        ShownEditor()
        {
            editor->setTopLeftPosition (20, 20);
            editor->addToDesktop (0);
            editor->setVisible (true);
            // Tips are for the application in front.
            editor->toFront (true);
            runMessageLoop (100);
            tooltips().setLookAndFeel (&lookAndFeel);
            point (nullptr);
        }

        ~ShownEditor()
        {
            point (nullptr);
            tooltips().setLookAndFeel (nullptr);
            editor->removeFromDesktop();
        }

        juce::TooltipWindow& tooltips() { return editor->getTooltipWindow(); }
        MainUI& ui() { return *editor->getMainUI(); }

        /** Moves the pointer onto a control, or off the window for none. */
        void point (juce::Component* c) { pointer.moveOnto (c); }

        /** Runs the loop until the condition holds or the time is up. */
        template <typename Condition>
        bool within (int milliseconds, Condition condition)
        {
            const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
            while (juce::Time::getMillisecondCounter() < end)
            {
                if (condition())
                    return true;
                runMessageLoop (20);
            }
            return condition();
        }

        bool showing (const juce::String& tip) { return tooltips().isVisible() && lookAndFeel.lastTip == tip; }

        EditorFixture f;
        RecordingLookAndFeel lookAndFeel;
        std::unique_ptr<KT40AudioProcessorEditor> editor = f.open();
        testing_support::VirtualPointer pointer { *editor };
    };
}

TEST (Tooltips, NoneWhileAValueBubbleShows)
{
    ShownEditor shown;
    auto& knob = shown.ui().inputGainKnob;
    ASSERT_TRUE (knob.getTooltip().isNotEmpty());

    shown.point (&knob);
    auto* bubble = shown.f.harness.parameter ("input").getValuePopup();
    ASSERT_NE (bubble, nullptr) << "the pointer did not reach the knob";
    EXPECT_TRUE (bubble->isVisible());
    EXPECT_TRUE (shown.tooltips().getTipFor (knob).isEmpty());

    // Well past the delay, the bubble is still alone.
    EXPECT_FALSE (shown.within (3000, [&] { return shown.tooltips().isVisible(); }));

    // Without a bubble, the knob has its tip as before.
    shown.point (nullptr);
    EXPECT_EQ (shown.tooltips().getTipFor (knob), knob.getTooltip());
}

TEST (Tooltips, TheNextControlsTipReplacesTheLastAtOnce)
{
    ShownEditor shown;
    auto& save = shown.ui().saveButton;
    auto& init = shown.ui().initButton;

    ASSERT_TRUE (juce::Process::isForegroundProcess()) << "tips are only for the application in front";
    shown.point (&save);
    ASSERT_TRUE (shown.within (5000, [&] { return shown.showing (save.getTooltip()); }));

    // Across the gap between them, as a hand moves the mouse.
    const auto from = save.getScreenBounds().getCentre(), to = init.getScreenBounds().getCentre();
    for (int step = 1; step <= 10; ++step)
        shown.pointer.moveTo (from + (to - from) * step / 10);
    EXPECT_TRUE (shown.within (1000, [&] { return shown.showing (init.getTooltip()); }))
        << "still showing: " << shown.lookAndFeel.lastTip;

    shown.point (nullptr);
    EXPECT_TRUE (shown.within (1000, [&] { return ! shown.tooltips().isVisible(); }));
}

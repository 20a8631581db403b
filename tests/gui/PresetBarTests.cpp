/*
 * Drives the preset controls of an open editor and compares what is shown before and after. One
 * test changes the threshold and clicks the init button; the other replaces the preset menu with a
 * stub, then hovers over, clicks and leaves the name field.
 */
#include "EditorFixture.h"
#include "GuiTestSupport.h"
#include "VirtualPointer.h"

#include <gtest/gtest.h>

using testing_support::EditorFixture;
using testing_support::runMessageLoop;

namespace
{
    /** A preset menu that the user closes with Escape. */
    struct EscapedMenu : quillon::PresetChooser
    {
        // Returns at once without opening a window, so the click is over with the menu already
        // dismissed; 0 is the result for no choice.
        int showMenu (const quillon::PresetMenu&, juce::Component*) override { ++shown; return 0; }
        juce::File chooseFileToSave (const juce::String&, const juce::File&, const juce::String&) override { return {}; }
        int shown = 0;
    };

    juce::Image snapshot (juce::Component& c)
    {
        return c.createComponentSnapshot (c.getLocalBounds(), false, 1.0f);
    }

    // Exact comparison without tolerance, so even a faint leftover glow counts as a difference.
    // Sizes are compared first, which keeps the pixel loop within both images.
    bool samePixels (const juce::Image& a, const juce::Image& b)
    {
        if (a.getBounds() != b.getBounds())
            return false;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    }
}

TEST (PresetBar, InitMovesTheThresholdMarkerLikeAPresetLoad)
{
    EditorFixture f;
    auto editor = f.open();
    auto& ui = *editor->getMainUI();
    const auto markerAtDefault = ui.inputMeter.getMarkerY();

    // Synchronous notification updates the marker before the next line reads it. The assertion
    // there proves the marker moved, since otherwise the final comparison would pass even if init
    // did nothing.
    ui.thresholdKnob.setValue (-12.0, juce::sendNotificationSync);
    ASSERT_NE (ui.inputMeter.getMarkerY(), markerAtDefault);

    // triggerClick only posts the click; it takes effect when the message loop runs.
    ui.initButton.triggerClick();
    runMessageLoop();
    EXPECT_DOUBLE_EQ (ui.thresholdKnob.getValue(), f.harness.parameter ("thresh").getRealValue());
    EXPECT_FLOAT_EQ (ui.inputMeter.getMarkerY(), markerAtDefault);
}

TEST (PresetBar, NameFieldGlowEndsWhenThePointerLeavesAfterAnEscapedMenu)
{
    EditorFixture f;
    auto chooser = std::make_unique<EscapedMenu>();
    // Ownership moves to the processor's state below, so this plain pointer is kept for reading
    // the count.
    auto* menu = chooser.get();
    f.harness.processor->state.setPresetChooser (std::move (chooser));

    auto editor = f.open();
    editor->setTopLeftPosition (20, 20);
    // The pointer helper delivers events through the window's peer, which exists only once the
    // editor is on the desktop. With the window at (20, 20), moving off it goes to (10, 10), still
    // on the screen.
    editor->addToDesktop (0);
    editor->setVisible (true);
    auto& name = editor->getMainUI()->presetNameButton;
    testing_support::VirtualPointer pointer (*editor);

    pointer.moveOnto (nullptr);
    const auto unhovered = snapshot (name);

    pointer.moveOnto (&name);
    ASSERT_TRUE (name.isMouseOver());
    pointer.click();
    ASSERT_EQ (menu->shown, 1) << "the click opened the menu, and Escape closed it";

    pointer.moveOnto (nullptr);
    EXPECT_FALSE (name.isMouseOver());
    EXPECT_EQ (name.getState(), juce::Button::buttonNormal);
    EXPECT_TRUE (samePixels (snapshot (name), unhovered)) << "no glow left behind";

    editor->removeFromDesktop();
}

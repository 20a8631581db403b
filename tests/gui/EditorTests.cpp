/*
 * Opens the real editor on a real processor and checks its size, its controls, the preset name and
 * the meters, then tests the knob, image button and meter components alone. Size comes from the
 * project, else from a shared file, else from half scale, and goes back to them when a resize
 * ends. Changes made by a host reach the controls through the message loop, so tests run it before
 * they look. Painted results are read back as pixels from a snapshot. A fixture gives its test a
 * fresh user folder, which keeps remembered sizes from leaking between tests.
 */
#include "../ProcessorHarness.h"
#include "GuiTestSupport.h"
#include "../ScopedUserRoot.h"
#include "framework/GuiSizeFile.h"
#include "product/KT40AudioProcessorEditor.h"
#include "product/ui/MainUI.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace
{
    using testing_support::mouseEvent;
    using testing_support::runMessageLoop;

    /** A processor whose per-user files live in a fresh folder. */
    struct EditorFixture
    {
        // Declared before the harness, so the fresh folder is in place when the processor is
        // created and outlasts it.
        testing_support::ScopedUserRoot userRoot;
        testing_support::Harness harness;

        // The editor keeps using the fixture's processor, so it must be destroyed first. Declaring
        // it after the fixture does that.
        std::unique_ptr<KT40AudioProcessorEditor> open()
        {
            return std::make_unique<KT40AudioProcessorEditor> (*harness.processor);
        }

        void writeGuiSize (const juce::String& xml)
        {
            // The fresh root may not contain the product folder yet, and the file cannot be
            // written without it.
            userRoot.productFolder().createDirectory();
            quillon::GuiSizeFile::in (userRoot.productFolder()).replaceWithText (xml);
        }

        // Gives -1.0 when the file is missing, is not XML or has no scale. No real scale is
        // negative, so this also serves as the sign that nothing was saved.
        double guiSizeScale() const
        {
            auto xml = juce::parseXML (quillon::GuiSizeFile::in (userRoot.productFolder()));
            return xml != nullptr ? xml->getDoubleAttribute ("scale", -1.0) : -1.0;
        }

        double uiRatio() const { return harness.processor->state.getProperty ("uiRatio"); }
    };

    /** Paints a component into an image at 1:1. */
    juce::Image snapshot (juce::Component& c)
    {
        return c.createComponentSnapshot (c.getLocalBounds(), false, 1.0f);
    }
}

TEST (Editor, OpeningSizeFollowsTheProjectThenTheSharedFileThenHalf)
{
    struct Case { const char* file; int uiWidth, uiHeight; int width, height; double scale; };
    // Full size is 1600 by 665, and scaled sizes are cut down to whole pixels: 0.75 gives 1200 by
    // 498.75, so 498. A project width of 0 means that no size is stored. In the last row the
    // project's 1000 wins over the file's 1.0, and the scale follows from it: 1000 / 1600 = 0.625.
    const Case cases[] {
        { nullptr, 0, 0, 800, 332, 0.5 },
        { "<GUISize scale=\"1.0\"/>", 0, 0, 1600, 665, 1.0 },
        { "<GUISize scale=\"0.75\"/>", 0, 0, 1200, 498, 0.75 },
        { "<GUISize/>", 0, 0, 800, 332, 0.5 },
        { "not xml", 0, 0, 800, 332, 0.5 },
        { "<GUISize scale=\"1.0\"/>", 1000, 415, 1000, 415, 0.625 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file != nullptr ? c.file : "no file");
        EditorFixture f;
        if (c.file != nullptr)
            f.writeGuiSize (c.file);
        // Set before opening, since the editor picks its size while it is being constructed.
        f.harness.processor->uiWidth = c.uiWidth;
        f.harness.processor->uiHeight = c.uiHeight;

        auto editor = f.open();
        EXPECT_EQ (editor->getWidth(), c.width);
        EXPECT_EQ (editor->getHeight(), c.height);
        EXPECT_DOUBLE_EQ (editor->getScale(), c.scale);
        EXPECT_DOUBLE_EQ (f.uiRatio(), c.scale);
        // The panel keeps its full-size layout at any scale; a transform alone shrinks it. Child
        // positions can therefore be written in 1600 by 665 coordinates.
        EXPECT_EQ (editor->getMainUI()->getBounds(), juce::Rectangle<int> (0, 0, 1600, 665));
        EXPECT_EQ (editor->getMainUI()->getTransform(), juce::AffineTransform::scale ((float) c.scale));
        // The resize corner sits on the editor itself and is not scaled: at 800 by 332 it starts
        // at 780, 312 and stays 20 pixels wide.
        EXPECT_EQ (editor->getResizer()->getBounds(), juce::Rectangle<int> (c.width - 20, c.height - 20, 20, 20));
    }
}

TEST (Editor, CornerDragIsLimitedAndRememberedOnRelease)
{
    EditorFixture f;
    auto editor = f.open();
    auto& constrainer = static_cast<juce::ComponentBoundsConstrainer&> (*editor);

    // The four flags are top, left, bottom and right. Stretching the last two is what a drag of
    // the lower right corner does.
    constrainer.setBoundsForComponent (editor.get(), { 0, 0, 5000, 3000 }, false, false, true, true);
    EXPECT_EQ (editor->getWidth(), 1600);
    EXPECT_EQ (editor->getHeight(), 665);
    EXPECT_DOUBLE_EQ (editor->getScale(), 1.0);

    constrainer.setBoundsForComponent (editor.get(), { 0, 0, 100, 40 }, false, false, true, true);
    // The lower limit is a third of full size: 1600 / 3 is 533 and 665 / 3 is 221 in whole pixels.
    // The requested 100 by 40 lies far below it.
    EXPECT_GE (editor->getWidth(), 533);
    EXPECT_GE (editor->getHeight(), 221);
    EXPECT_NEAR ((double) editor->getWidth() / editor->getHeight(), 1600.0 / 665.0, 0.01);
    EXPECT_EQ (editor->getResizer()->getBounds(), juce::Rectangle<int> (editor->getWidth() - 20, editor->getHeight() - 20, 20, 20));

    constrainer.setBoundsForComponent (editor.get(), { 0, 0, 1200, 499 }, false, false, true, true);
    EXPECT_EQ (f.guiSizeScale(), -1.0) << "nothing is written before the release";
    // Ends the drag. This one call stores the size in the processor, for the project, and the
    // scale in the shared file and the uiRatio property.
    constrainer.resizeEnd();
    EXPECT_EQ (f.harness.processor->uiWidth.load(), editor->getWidth());
    EXPECT_EQ (f.harness.processor->uiHeight.load(), editor->getHeight());
    EXPECT_DOUBLE_EQ (f.guiSizeScale(), editor->getScale());
    EXPECT_DOUBLE_EQ (f.uiRatio(), editor->getScale());

    // A new instance opens at the size chosen here.
    EditorFixture other;
    // Copies the file into another user folder. The second processor has no size of its own, so
    // the file decides.
    other.writeGuiSize (juce::File (quillon::GuiSizeFile::in (f.userRoot.productFolder())).loadFileAsString());
    EXPECT_EQ (other.open()->getWidth(), editor->getWidth());
}

TEST (Editor, DoubleClickOnTheCornerOnlyResetsToHalfSize)
{
    EditorFixture f;
    f.writeGuiSize ("<GUISize scale=\"1.0\"/>");
    auto editor = f.open();

    // The event's component tells where the click fell. On the panel it must change nothing.
    editor->mouseDoubleClick (mouseEvent (*editor->getMainUI(), { 10.0f, 10.0f }, {}, 2));
    EXPECT_EQ (editor->getWidth(), 1600);

    editor->mouseDoubleClick (mouseEvent (*editor->getResizer(), { 5.0f, 5.0f }, {}, 2));
    EXPECT_EQ (editor->getWidth(), 800);
    EXPECT_EQ (editor->getHeight(), 332);
    // The reset saves the size by itself; no resizeEnd is called here.
    EXPECT_DOUBLE_EQ (f.guiSizeScale(), 0.5);
    EXPECT_EQ (f.harness.processor->uiWidth.load(), 800);
}

TEST (Editor, PanelShowsTheParametersAndFollowsThem)
{
    EditorFixture f;
    // Set before the editor exists, so the first checks cover what attaching copies, and the later
    // ones what a refresh brings.
    f.harness.set ("thresh", 0.25f);
    f.harness.set ("limit", 1.0f);
    auto editor = f.open();
    auto& ui = *editor->getMainUI();

    // The knob runs from -24 to 0 dB, so 0.25 is -24 + 0.25 * 24 = -18.
    EXPECT_DOUBLE_EQ (ui.thresholdKnob.getValue(), -18.0);
    EXPECT_EQ (ui.thresholdKnob.getMinimum(), -24.0);
    EXPECT_TRUE (ui.modeSwitch.getToggleState());
    EXPECT_FALSE (ui.bypassButton.getToggleState());
    EXPECT_TRUE (ui.modeSwitch.currentImage().isValid());
    EXPECT_TRUE (ui.modeSwitch.currentImage() == ui.modeSwitch.onImage);

    f.harness.set ("bypass", 1.0f);
    f.harness.set ("limit", 0.0f);
    runMessageLoop();
    EXPECT_TRUE (ui.bypassButton.getToggleState());
    EXPECT_TRUE (ui.bypassButton.currentImage() == ui.bypassButton.onImage);
    EXPECT_TRUE (ui.modeSwitch.currentImage() == ui.modeSwitch.offImage);

    // A click on a bound switch is the parameter's change.
    ui.modeSwitch.triggerClick();
    // triggerClick posts a message and returns, so the click takes effect while the loop runs.
    runMessageLoop();
    EXPECT_EQ (f.harness.parameter ("limit").getValue(), 1.0f);
}

TEST (Editor, InitReturnsEveryParameterToItsDefault)
{
    EditorFixture f;
    auto& state = f.harness.processor->state;
    // Starts from a named preset, so that the name Init has to come from the button.
    ASSERT_TRUE (state.loadFactoryPreset (1));
    // Sends each parameter to the end farther from its default: above 0.5 goes to 0, the rest to
    // 1. None is at its default before the click, so a parameter that Init skipped would be
    // caught.
    for (auto* p : state.getParameters())
        p->setValue (p->getDefaultValue() > 0.5f ? 0.0f : 1.0f);

    auto editor = f.open();
    auto& ui = *editor->getMainUI();
    ui.initButton.triggerClick();
    runMessageLoop();

    for (auto* p : state.getParameters())
        EXPECT_EQ (p->getValue(), p->getDefaultValue()) << p->getIdentifier();
    EXPECT_EQ (ui.presetNameButton.getButtonText(), "Init");
    EXPECT_EQ (state.getPresetName(), "Init") << "as the host's Init program: a saved session shows it too";
    EXPECT_FALSE (ui.initButton.getToggleState()) << "preset buttons never stay lit";
    EXPECT_DOUBLE_EQ (ui.thresholdKnob.getValue(), -24.0);
}

TEST (Editor, PresetArrowsShowTheLoadedName)
{
    EditorFixture f;
    auto editor = f.open();
    auto& ui = *editor->getMainUI();
    auto& state = f.harness.processor->state;

    // Runs the loop inside the click, because both the button's action and the update of the label
    // may wait for it.
    const auto click = [] (juce::Button& b) { b.triggerClick(); runMessageLoop(); };

    click (ui.nextButton);
    EXPECT_EQ (state.getPresetName(), "Saturated Compression");
    EXPECT_EQ (ui.presetNameButton.getButtonText(), "Saturated Compression");
    EXPECT_FALSE (ui.nextButton.getToggleState());

    // One step forward and one back must cancel out and return to the same name.
    click (ui.nextButton);
    click (ui.previousButton);
    EXPECT_EQ (ui.presetNameButton.getButtonText(), "Saturated Compression");
}

// Whatever the host loads while the editor is open, on its message thread or its
// own (an LV2 host restores presets on its own thread), the name follows.
TEST (Editor, PresetNameFollowsWhatTheHostLoads)
{
    EditorFixture f;
    auto& processor = *f.harness.processor;
    ASSERT_TRUE (processor.state.loadFactoryPreset (2));

    // Comes from a separate processor, so the restored name has to travel inside the saved bytes.
    juce::MemoryBlock saturated;
    {
        testing_support::Harness other;
        other.processor->setCurrentProgram (2);
        other.processor->getStateInformation (saturated);
    }

    // The load is finished when this returns. What remains is the notice to the editor, which has
    // to cross over to the message thread.
    const auto onAnotherThread = [] (std::function<void()> load) { std::thread (std::move (load)).join(); };

    // Neighbouring rows expect different names, and the first differs from the name shown at
    // opening, so a label that missed an update fails. Program numbers and factory preset numbers
    // differ: program 2 is Saturated Compression, while factory preset 2 is Vocal Compression.
    const struct { const char* what; std::function<void()> load; const char* shown; } cases[] = {
        { "a program",                       [&] { processor.setCurrentProgram (1); },                               "Limiter" },
        { "the Init program",                [&] { processor.setCurrentProgram (0); },                               "Init" },
        { "a saved state",                   [&] { processor.setStateInformation (saturated.getData(), (int) saturated.getSize()); }, "Saturated Compression" },
        { "a preset on the host's thread",   [&] { onAnotherThread ([&] { processor.state.loadFactoryPreset (2); }); }, "Vocal Compression" },
        { "a program on the host's thread",  [&] { onAnotherThread ([&] { processor.setCurrentProgram (1); }); },    "Limiter" },
        { "Init on the host's thread",       [&] { onAnotherThread ([&] { processor.setCurrentProgram (0); }); },    "Init" },
        { "a state on the host's thread",    [&] { onAnotherThread ([&] { processor.setStateInformation (saturated.getData(), (int) saturated.getSize()); }); },
                                             "Saturated Compression" },
    };

    auto editor = f.open();
    auto& ui = *editor->getMainUI();
    ASSERT_EQ (ui.presetNameButton.getButtonText(), "Vocal Compression");

    for (const auto& c : cases)
    {
        c.load();
        runMessageLoop();
        EXPECT_EQ (ui.presetNameButton.getButtonText(), c.shown) << c.what;
        // The knob is checked as well, since a new name over old values would mislead the user.
        EXPECT_DOUBLE_EQ (ui.thresholdKnob.getValue(), f.harness.parameter ("thresh").getRealValue()) << c.what;
    }
}

TEST (Knob, PaintsTheFrameOfTheSkewedProportion)
{
    // Frame k of the strip is filled with grey level k.
    constexpr int frames = 128;
    // One column of 4 by 4 frames, 512 pixels high. With the frame number as its colour, a painted
    // pixel tells directly which frame was drawn.
    juce::Image strip (juce::Image::ARGB, 4, 4 * frames, true);
    {
        juce::Graphics g (strip);
        for (int k = 0; k < frames; ++k)
        {
            g.setColour (juce::Colour ((juce::uint8) k, (juce::uint8) k, (juce::uint8) k));
            g.fillRect (0, 4 * k, 4, 4);
        }
    }

    struct Case { double start, end, skew, value; int frame; };
    // The frame is the knob's proportion times 127, cut to a whole number. 0.5 gives 63.5, so 63;
    // 0.0078 gives 0.99, so 0. In the last row the skew turns 25 of 100 into 0.25 to the power
    // 0.5, which is 0.5, and so 63 again.
    const Case cases[] {
        { 0.0, 1.0, 1.0, 0.0, 0 },
        { 0.0, 1.0, 1.0, 1.0, 127 },
        { 0.0, 1.0, 1.0, 0.5, 63 },
        { 0.0, 1.0, 1.0, 0.0078, 0 },     // below 1/127
        { 0.0, 100.0, 0.5, 25.0, 63 },    // skewed: a quarter of the range is half the travel
    };

    for (const auto& c : cases)
    {
        quillon::Knob knob;
        knob.setBounds (0, 0, 4, 4);
        // The range goes in before the value, because a slider clips the value to the range it has
        // at that moment.
        knob.setRange (c.start, c.end, 0.0);
        knob.setSkewFactor (c.skew);
        knob.setValue (c.value, juce::dontSendNotification);
        knob.setStrip (strip, frames, true);

        EXPECT_EQ (snapshot (knob).getPixelAt (2, 2).getRed(), c.frame) << c.value;
    }
}

TEST (Knob, RightButtonNeverMovesIt)
{
    juce::Component panel;
    quillon::Knob knob;
    panel.setBounds (0, 0, 200, 200);
    panel.addAndMakeVisible (knob);
    knob.setBounds (50, 50, 100, 100);
    knob.setValue (0.5, juce::dontSendNotification);

    const auto left = juce::ModifierKeys::leftButtonModifier;
    const auto right = juce::ModifierKeys::rightButtonModifier;

    // The left drag first proves that hand-made events do move this knob; without that, the
    // right-button check could pass for the wrong reason.
    knob.mouseDown (mouseEvent (knob, { 50.0f, 50.0f }, left));
    knob.mouseDrag (mouseEvent (knob, { 50.0f, 30.0f }, left));
    knob.mouseUp (mouseEvent (knob, { 50.0f, 30.0f }, left));
    const auto afterLeftDrag = knob.getValue();
    EXPECT_GT (afterLeftDrag, 0.5);

    knob.mouseDown (mouseEvent (knob, { 50.0f, 50.0f }, right));
    // A longer way than the left drag, and still no change at all is accepted.
    knob.mouseDrag (mouseEvent (knob, { 50.0f, 0.0f }, right));
    knob.mouseUp (mouseEvent (knob, { 50.0f, 0.0f }, right));
    EXPECT_EQ (knob.getValue(), afterLeftDrag);
}

TEST (Knob, DisabledKnobIsDarkenedOverItsFrame)
{
    juce::Image strip (juce::Image::ARGB, 4, 4 * 128, true);
    // The whole strip is white, so the result does not depend on which frame the knob picks.
    strip.clear (strip.getBounds(), juce::Colours::white);

    quillon::Knob knob;
    knob.setBounds (0, 0, 4, 4);
    knob.setStrip (strip, 128, true);
    EXPECT_EQ (snapshot (knob).getPixelAt (2, 2).getRed(), 255);

    knob.setEnabled (false);
    // White halved is about 127, as from a half-transparent black laid over the picture. The
    // tolerance of 1 allows for rounding.
    EXPECT_NEAR (snapshot (knob).getPixelAt (2, 2).getRed(), 127, 1);
}

TEST (ImageToggleButton, PictureFollowsTheToggleStateAndAnEmptyOverPictureShowsOff)
{
    // A plain colour for each picture lets one pixel identify the picture that was drawn.
    const auto solid = [] (juce::Colour c)
    {
        juce::Image image (juce::Image::RGB, 8, 8, false);
        image.clear (image.getBounds(), c);
        return image;
    };
    const auto on = solid (juce::Colours::red), off = solid (juce::Colours::green), over = solid (juce::Colours::blue);

    quillon::ImageToggleButton button;
    button.setBounds (0, 0, 8, 8);
    button.setImages (on, off, over);
    EXPECT_EQ (snapshot (button).getPixelAt (4, 4), juce::Colours::green);

    button.setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (snapshot (button).getPixelAt (4, 4), juce::Colours::red);

    button.setToggleState (false, juce::dontSendNotification);
    button.setImages (on, off, {});
    EXPECT_EQ (snapshot (button).getPixelAt (4, 4), juce::Colours::green) << "no over picture: off while hovered";
}

TEST (Meters, ScalePositionsAndLevels)
{
    AccurateLevelMeterComponent input, output;
    // The arguments are bottom, top and the exponent of the scale. A level's height is ((dB -
    // bottom) / (top - bottom)) cubed, which gives the loud end more room.
    input.setDecibelRange (-96.0f, 0.0f, 3.0f);
    output.setDecibelRange (-96.0f, 3.0f, 3.0f);
    output.setScaleOnRight();
    input.setBounds (0, 0, 104, 306);
    output.setBounds (0, 0, 104, 306);

    // The scale runs from y = 8 at the top to y = 290 at the bottom, 282 pixels. For -12 dB the
    // height is (84 / 96) cubed = 0.67, so y = 8 + 282 * 0.33 = 101.08.
    const std::pair<float, float> inputMarks[] { { 0.0f, 8.0f }, { -6.0f, 57.64f }, { -12.0f, 101.08f },
                                                 { -24.0f, 171.03f }, { -48.0f, 254.75f }, { -96.0f, 290.0f } };
    for (auto [dB, y] : inputMarks)
        EXPECT_NEAR (input.yForDecibels (dB), y, 0.01) << dB;
    // With 3 dB on top, 0 dB sits lower: (96 / 99) cubed = 0.912, so y = 8 + 282 * 0.088 = 32.87.
    EXPECT_NEAR (output.yForDecibels (0.0f), 32.87, 0.01);
    EXPECT_NEAR (output.yForDecibels (3.0f), 8.0, 0.01);

    EXPECT_EQ (input.getLevel (0), 0.0f) << "empty until the first update";
    // Levels arrive as linear gains, one per channel. 0.5 is -6.02 dB and fills about 0.823 of the
    // bar.
    input.levelsChanged (1.0f, 0.5f);
    EXPECT_FLOAT_EQ (input.getLevel (0), 1.0f);
    EXPECT_NEAR (input.getLevel (1), std::pow ((96.0 - 6.0206) / 96.0, 3.0), 1e-4);

    // Zero has no finite decibel value and a negative gain has none at all, so both must be caught
    // before they reach the scale.
    input.levelsChanged (0.0f, -1.0f);   // silence and nonsense: an empty bar
    EXPECT_EQ (input.getLevel (0), 0.0f);
    EXPECT_EQ (input.getLevel (1), 0.0f);
}

TEST (Meters, PeakLineHoldsThenFalls)
{
    quillon::LevelMeter source ("m"); // outlives the component, which unregisters from it
    AccurateLevelMeterComponent meter;
    meter.setLevelMeter (&source);
    meter.setDecibelRange (-96.0f, 0.0f, 3.0f);
    meter.setBounds (0, 0, 104, 306);

    meter.levelsChanged (1.0f, 1.0f);
    const auto top = meter.getPeak (0);
    EXPECT_FLOAT_EQ (top, 1.0f) << "a new peak moves the line at once";

    // The peak's own update counts as the first refresh, so these 38 bring the total to 39, just
    // inside the hold.
    for (int i = 1; i < 39; ++i)
        meter.levelsChanged (0.01f, 0.01f);
    EXPECT_FLOAT_EQ (meter.getPeak (0), top) << "held for 40 refreshes";

    // Three more take the count past 40, far enough for the fall to have begun.
    for (int i = 0; i < 3; ++i)
        meter.levelsChanged (0.01f, 0.01f);
    EXPECT_LT (meter.getPeak (0), top);
    EXPECT_GT (meter.getPeak (0), meter.getLevel (0)) << "falls smoothly, not at once";

    // A new peak must lift the line straight away even while it is falling.
    meter.levelsChanged (1.0f, 1.0f);
    EXPECT_FLOAT_EQ (meter.getPeak (0), 1.0f);
}

TEST (Meters, GainReductionBarAndHold)
{
    AccurateGainReductionComponent meter;
    meter.setDecibelRange (-96.0f, 0.0f, 3.0f);
    meter.setRefreshRate (24);
    meter.setBounds (0, 0, 66, 306);

    // No reduction, a positive value and a value that is not a number must leave the bar empty.
    // They come before any real reduction, so 0 is also the starting value.
    for (auto ignored : { 0.0f, 1.0f, std::numeric_limits<float>::quiet_NaN() })
    {
        meter.setGainReduction (ignored);
        EXPECT_EQ (meter.getValue(), 0.0f) << ignored;
    }

    meter.setGainReduction (-6.0f);
    // The bar grows from the top, so its length is one minus the cubed height: 1 - (90 / 96) cubed
    // = 0.176, or 51 of 290 pixels.
    EXPECT_NEAR (meter.getValue() * 290.0f, 51.0f, 0.5f);
    meter.setGainReduction (-20.0f);
    EXPECT_NEAR (meter.getValue(), 0.504f, 0.001f);
    // Far below the scale's -96 dB, so the bar is held at full length.
    meter.setGainReduction (-500.0f);
    EXPECT_FLOAT_EQ (meter.getValue(), 1.0f);

    const auto deepest = meter.getPeak();
    // The update with -500 is the first refresh and these 88 make 89. The three after them pass
    // the 90 of the hold.
    for (int i = 1; i < 89; ++i)
        meter.setGainReduction (-1.0f);
    EXPECT_FLOAT_EQ (meter.getPeak(), deepest) << "held for 90 refreshes";
    for (int i = 0; i < 3; ++i)
        meter.setGainReduction (-1.0f);
    EXPECT_LT (meter.getPeak(), deepest);
}

TEST (Editor, ThresholdMarkerFollowsTheKnobAndLoadedStatesButNotAutomation)
{
    EditorFixture f;
    auto editor = f.open();
    auto& ui = *editor->getMainUI();
    // Uses the meter's own scale, so the checks depend on the decibel value and not on pixel
    // numbers.
    const auto markerAt = [&] (float dB) { return ui.inputMeter.yForDecibels (dB); };

    EXPECT_TRUE (ui.inputMeter.isMarkerVisible());
    EXPECT_FLOAT_EQ (ui.inputMeter.getMarkerY(), 8.0f) << "default threshold: the top of the scale";

    ui.thresholdKnob.setValue (-12.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (ui.inputMeter.getMarkerY(), markerAt (-12.0f));

    // The knob goes to 0 dB with the parameter, but the marker stays at -12, where the knob was
    // last set by hand.
    f.harness.set ("thresh", 1.0f);   // automation
    runMessageLoop();
    EXPECT_DOUBLE_EQ (ui.thresholdKnob.getValue(), 0.0);
    EXPECT_FLOAT_EQ (ui.inputMeter.getMarkerY(), markerAt (-12.0f));

    // A restored project (another thread in a host) moves it once the message loop ran.
    juce::MemoryBlock blob;
    f.harness.set ("thresh", 0.5f);
    f.harness.processor->getStateInformation (blob);
    std::thread ([&] { f.harness.processor->setStateInformation (blob.getData(), (int) blob.getSize()); }).join();
    runMessageLoop();
    EXPECT_FLOAT_EQ (ui.inputMeter.getMarkerY(), markerAt (-12.0f));
}

TEST (Editor, GainReductionMeterFollowsTheCompressor)
{
    EditorFixture f;
    auto editor = f.open();
    // The sine peaks at 0.9, about -0.9 dB, which is under the default threshold of 0 dB. Input
    // gain at its top lifts it over, so that the compressor has something to reduce.
    f.harness.set ("input", 1.0f);

    juce::AudioBuffer<float> loud (2, 48000);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < loud.getNumSamples(); ++i)
            loud.setSample (ch, i, 0.9f * std::sin (0.05f * (float) i));
    f.harness.processInPlace (loud, 512);

    // The meter is updated from the message loop, so the loop gets 150 ms in which a refresh can
    // pick up the reduction.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (150);
    EXPECT_GT (editor->getMainUI()->gainReductionMeter.getValue(), 0.0f);
}

TEST (Editor, ValueBubbleSitsOnTheUnscaledEditorAndFollowsTheKnob)
{
    EditorFixture f;
    auto editor = f.open();
    auto& knob = editor->getMainUI()->thresholdKnob;
    auto& parameter = f.harness.parameter ("thresh");
    auto& asMouseListener = static_cast<juce::MouseListener&> (parameter);

    asMouseListener.mouseEnter (mouseEvent (knob, { 5.0f, 5.0f }, {}));
    auto* bubble = parameter.getValuePopup();
    ASSERT_NE (bubble, nullptr);
    // As a child of the editor and not of the scaled panel, the bubble keeps its text at full
    // size.
    EXPECT_EQ (bubble->getParentComponent(), editor.get());
    EXPECT_EQ (bubble->getText(), "Threshold: +0.00 dB");
    EXPECT_TRUE (bubble->isVisible());

    // The bubble points at the knob as the window shows it, at half size.
    const auto knobInEditor = editor->getLocalArea (&knob, knob.getLocalBounds());
    EXPECT_NEAR (knobInEditor.getWidth(), 106, 1);
    // The knob is shrunk by 5 pixels a side, so a bubble that just touches its edge still passes.
    EXPECT_FALSE (bubble->getBounds().intersects (knobInEditor.reduced (5)));
    EXPECT_LT (bubble->getBounds().getCentre().getDistanceFrom (knobInEditor.getCentre()), 200);

    knob.setValue (-12.0, juce::sendNotificationSync);
    // The text changes while the bubble is open, in the same call that moved the knob and without
    // the message loop.
    EXPECT_EQ (bubble->getText(), "Threshold: -12.00 dB");

    asMouseListener.mouseExit (mouseEvent (knob, { 5.0f, 5.0f }, {}));
    EXPECT_EQ (parameter.getValuePopup(), nullptr);
}

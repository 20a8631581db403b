/*
 * Binds JUCE controls to single parameters and checks both directions of the link. A parameter
 * change reaches its control later, through the message loop, and must not come back to the host
 * as a new change; a change made on the control reaches the parameter at once and is reported,
 * with a gesture around a drag or a menu choice. Recorders registered as listeners count what was
 * reported. Mouse events are made by hand and passed straight to the handlers, so no window or
 * real mouse is needed.
 */
#include "../ProcessorHarness.h"
#include "GuiTestSupport.h"

#include <gtest/gtest.h>

namespace
{
    /** What the host hears from a parameter. */
    struct HostRecorder : juce::AudioProcessorParameter::Listener
    {
        int changes = 0, gestureBegins = 0, gestureEnds = 0;
        void parameterValueChanged (int, float) override { ++changes; }
        // The conditional yields the counter itself, so the increment lands on whichever one was
        // picked.
        void parameterGestureChanged (int, bool starting) override { ++(starting ? gestureBegins : gestureEnds); }
    };

    struct MenuRecorder : quillon::ZezAudioParameter::Listener
    {
        juce::Array<int> chosen;
        void parameterUpdated (quillon::ZezAudioParameter*) override {}
        void contextMenuItemChosen (quillon::ZezAudioParameter*, int id) override { chosen.add (id); }
    };

    using testing_support::mouseEvent;
    using testing_support::runMessageLoop;

    /** A processor and one control bound to a parameter, torn down in the right order. */
    struct Fixture
    {
        // Declared first because the parameter lives inside the harness's processor. Members are
        // destroyed in reverse order, so the reference stays valid for as long as the recorder
        // exists.
        testing_support::Harness harness;
        quillon::ZezAudioParameter& parameter;
        HostRecorder host;

        // The parameter takes two kinds of listener, JUCE's and its own; the cast names the JUCE
        // one.
        explicit Fixture (const char* id) : parameter (harness.parameter (id)) { parameter.addListener (static_cast<juce::AudioProcessorParameter::Listener*> (&host)); }
        // Detaches while the controls and the parameter are both alive, then unregisters the
        // recorder before it is destroyed. This is why the tests declare their controls ahead of
        // the fixture.
        ~Fixture()
        {
            parameter.detachControls();
            parameter.removeListener (static_cast<juce::AudioProcessorParameter::Listener*> (&host));
        }

        // The parameter itself handles the mouse events of its controls; going through the base
        // class lets a test call those handlers directly.
        juce::MouseListener& asMouseListener() { return parameter; }
    };
}

TEST (ControlBinding, HostAutomationMovesTheSliderOnlyAfterTheMessageLoopAndIsNotSentBack)
{
    juce::Slider slider;   // controls outlive the fixture, which detaches them
    Fixture f ("input");
    f.harness.processor->state.attachSlider ("input", &slider);
    // Attaching has already copied the parameter's value and name to the slider, with no message
    // loop run.
    EXPECT_DOUBLE_EQ (slider.getValue(), 0.0);
    EXPECT_EQ (slider.getName(), "Input Gain");

    f.parameter.setValue (0.75f);   // as the host's automation would
    EXPECT_DOUBLE_EQ (slider.getValue(), 0.0) << "no control is touched off the message loop";

    runMessageLoop();
    EXPECT_NEAR (slider.getValue(), 12.0, 1e-6);
    // In JUCE setValue does not call the listeners, so a count above 0 could come only from the
    // slider sending the refreshed value back.
    EXPECT_EQ (f.host.changes, 0) << "the refresh does not echo the value back to the host";
}

TEST (ControlBinding, SliderDragNotifiesTheHostOncePerChangeBetweenOneGesture)
{
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    Fixture f ("input");
    // The slider turns mouse positions into values by its size, so it needs bounds before the
    // drag.
    slider.setBounds (0, 0, 200, 20);
    f.parameter.attachSlider (&slider);

    // Counts the slider's own changes. The press may move the slider as well as the drags, so the
    // test compares the two counts and does not fix a number.
    struct Counter : juce::Slider::Listener { int n = 0; void sliderValueChanged (juce::Slider*) override { ++n; } } moves;
    slider.addListener (&moves);

    slider.mouseDown (mouseEvent (slider, { 50.0f, 10.0f }, juce::ModifierKeys::leftButtonModifier));
    for (auto x : { 80.0f, 120.0f, 150.0f })
        slider.mouseDrag (mouseEvent (slider, { x, 10.0f }, juce::ModifierKeys::leftButtonModifier));
    slider.mouseUp (mouseEvent (slider, { 150.0f, 10.0f }, juce::ModifierKeys()));
    slider.removeListener (&moves);

    // Needs more than one move, or a single gesture would prove nothing about grouping.
    EXPECT_GT (moves.n, 1);
    EXPECT_EQ (f.host.changes, moves.n);
    EXPECT_EQ (f.host.gestureBegins, 1);
    EXPECT_EQ (f.host.gestureEnds, 1);
    EXPECT_NEAR (f.parameter.getRealValue(), (float) slider.getValue(), 1e-4);
}

TEST (ControlBinding, ComboChoiceIsOneGestureAndButtonClickNone)
{
    {
        juce::ComboBox box;
        Fixture f ("limit");
        // The items are added before attaching, so that the item for the current value exists when
        // it is to be selected.
        box.addItem ("Compress", 1);
        box.addItem ("Limit", 2);
        // With this set, ids 1 and 2 stand for the values 0 and 1. A JUCE combo box uses id 0 for
        // no selection.
        f.parameter.comboIdsFromOne = true;
        f.parameter.attachComboBox (&box, true);
        EXPECT_EQ (box.getSelectedId(), 1);

        // The synchronous notification runs the listeners inside this call, so the checks below
        // need no message loop.
        box.setSelectedId (2, juce::sendNotificationSync);
        EXPECT_EQ (f.parameter.getValue(), 1.0f);
        EXPECT_EQ (f.host.changes, 1);
        EXPECT_EQ (f.host.gestureBegins, 1);
        EXPECT_EQ (f.host.gestureEnds, 1);
        f.parameter.comboIdsFromOne = false;
    }
    {
        juce::ToggleButton button;
        Fixture f ("bypass");
        f.harness.processor->state.attachButton ("bypass", &button);
        button.setToggleState (true, juce::sendNotificationSync);   // what a click does
        EXPECT_EQ (f.parameter.getValue(), 1.0f);
        EXPECT_EQ (f.host.changes, 1);
        EXPECT_EQ (f.host.gestureBegins + f.host.gestureEnds, 0);
    }
}

TEST (ControlBinding, DoubleClickReturnsToTheDefault)
{
    juce::Slider slider;
    Fixture f ("makeup");
    f.parameter.attachSlider (&slider);
    slider.setValue (18.0, juce::sendNotificationSync);
    EXPECT_NEAR (f.parameter.getRealValue(), 18.0f, 1e-4);
    runMessageLoop();   // the refresh after the move, long done by the time a user double-clicks

    // The last argument is the click count. The reset is triggered by a mouse-down with a count of
    // 2, not by a separate double-click callback.
    f.asMouseListener().mouseDown (mouseEvent (slider, { 5.0f, 5.0f }, juce::ModifierKeys::leftButtonModifier, 2));
    runMessageLoop();

    EXPECT_DOUBLE_EQ (slider.getValue(), 0.0);
    EXPECT_EQ (f.parameter.getValue(), f.parameter.getDefaultValue());
}

TEST (ControlBinding, HoverShowsTheValueBubble)
{
    juce::Component panel;
    juce::Slider slider;
    Fixture f ("thresh");
    panel.setBounds (0, 0, 400, 300);
    panel.addAndMakeVisible (slider);
    slider.setBounds (50, 50, 100, 100);
    f.parameter.attachSlider (&slider);

    f.asMouseListener().mouseEnter (mouseEvent (slider, { 5.0f, 5.0f }, {}));
    ASSERT_NE (f.parameter.getValuePopup(), nullptr);
    // The text is built from name, signed value with two decimals and unit; zero gets a plus sign.
    EXPECT_EQ (f.parameter.getValuePopup()->getText(), "Threshold: +0.00 dB");

    f.asMouseListener().mouseExit (mouseEvent (slider, { 5.0f, 5.0f }, {}));
    EXPECT_EQ (f.parameter.getValuePopup(), nullptr);
}

TEST (ControlBinding, TheOptionsMenu)
{
    juce::Slider slider;
    Fixture f ("input");
    f.parameter.attachSlider (&slider);
    MenuRecorder recorder;
    f.parameter.addListener (&recorder);

    // Exactly the header, "Midi Learn" (enabled) and "Midi Unlearn" (disabled).
    const auto menu = f.parameter.buildContextMenu();
    juce::StringArray items;
    // Flattens the menu into one string, so a single comparison covers text, ids, order and
    // enabled state.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        items.add (item.text + (item.isSectionHeader ? " [header]" : "") + " " + juce::String (item.itemID)
                   + (item.isEnabled ? " on" : " off"));
    }
    EXPECT_EQ (items.joinIntoString (", "), "Options [header] 0 on, Midi Learn 1 on, Midi Unlearn 2 off");

    // The presenter below captures this by reference, so changing it later changes what the next
    // menu returns. 0 is JUCE's result for a dismissed menu.
    auto chosenId = 0;
    auto shown = 0;
    // The presenter is shared by the whole class. It is put back at the end, because the
    // replacement refers to locals of this test.
    const auto savedPresenter = quillon::ZezAudioParameter::menuPresenter;
    quillon::ZezAudioParameter::menuPresenter = [&] (juce::PopupMenu&, juce::Component*) { ++shown; return chosenId; };
    const auto rightClick = mouseEvent (slider, { 5.0f, 5.0f }, juce::ModifierKeys::rightButtonModifier);

    // Dismissed: nobody hears of it.
    f.asMouseListener().mouseDown (rightClick);
    EXPECT_EQ (shown, 1);
    EXPECT_TRUE (recorder.chosen.isEmpty());

    // "Midi Learn": a request, and no value change.
    chosenId = 1;
    const auto before = f.parameter.getValue();
    f.asMouseListener().mouseDown (rightClick);
    auto& state = f.harness.processor->state;
    // Choosing the item leaves a request and the parameter it is for in the plug-in's state.
    EXPECT_TRUE (state.learnRequested);
    EXPECT_EQ (state.learnParameter, &f.parameter);
    EXPECT_EQ (f.parameter.getValue(), before);
    EXPECT_EQ (recorder.chosen, juce::Array<int> { 1 });

    // Switched off: a right-click does nothing at all.
    f.parameter.contextMenuEnabled = false;
    f.asMouseListener().mouseDown (rightClick);
    // Still 2, from the dismissed menu and the Midi Learn one.
    EXPECT_EQ (shown, 2);
    f.parameter.contextMenuEnabled = true;

    quillon::ZezAudioParameter::menuPresenter = savedPresenter;
    // The recorder is destroyed before the fixture, so it has to be unregistered by hand.
    f.parameter.removeListener (&recorder);
}

TEST (ControlBinding, AControlDeletedWithoutDetachingIsForgotten)
{
    // The fixture comes first here, the reverse of the other tests, so that the slider dies while
    // still attached.
    Fixture f ("input");
    {
        juce::Slider slider;
        f.parameter.attachSlider (&slider);
    }

    f.parameter.setValue (0.9f);
    runMessageLoop();   // the refresh must not touch the deleted slider
    // The parameter holds the slider through a pointer that turns null when the component is
    // deleted.
    EXPECT_EQ (f.parameter.firstSlider.getComponent(), nullptr);
}

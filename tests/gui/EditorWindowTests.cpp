#include "../HostAudioThread.h"
#include "../ScopedUserRoot.h"
#include "GuiTestSupport.h"
#include "product/KT40AudioProcessorEditor.h"
#include "product/ui/MainUI.h"

#include <gtest/gtest.h>
#include <X11/Xlib.h>

// Editors in real windows on the display, opened and closed as hosts do while
// their audio runs. Leftovers show up as windows or modal components that
// outlive their editor, or as timers and listeners that call into a deleted
// one (a crash, or an AddressSanitizer report in a sanitized build).
namespace
{
    using testing_support::runMessageLoop;

    /** Xvfb has no window manager, so some of JUCE's window hints fail (BadAtom);
        a JUCE application ignores such errors, a test program must say so itself. */
    struct EditorWindow : ::testing::Test
    {
        static void SetUpTestSuite() { XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; }); }
    };

    /** A host's plug-in window: the editor as the window's owned content. */
    struct PluginWindow : juce::DocumentWindow
    {
        explicit PluginWindow (juce::AudioProcessor& processor)
            : DocumentWindow ("KT-40", juce::Colours::black, 0)
        {
            setUsingNativeTitleBar (true);
            setContentOwned (processor.createEditorIfNeeded(), true);
            setTopLeftPosition (40, 40);
            setVisible (true);
        }
    };

    /** What the toolkit has open besides our own windows. */
    struct Leftovers
    {
        int desktopComponents = juce::Desktop::getInstance().getNumComponents();
        int peers = juce::ComponentPeer::getNumPeers();
        int modals = juce::ModalComponentManager::getInstance()->getNumModalComponents();

        void expectNoneSince (const Leftovers& before) const
        {
            EXPECT_EQ (desktopComponents, before.desktopComponents);
            EXPECT_EQ (peers, before.peers);
            EXPECT_EQ (modals, before.modals);
        }
    };

    /** A plug-in instance as a host holds it: its pictures prepared, its audio running. */
    struct Instance
    {
        Instance() { harness.processor->prepareArtwork(); }

        testing_support::Harness harness;
        KT40AudioProcessor& processor = *harness.processor;
        testing_support::HostAudioThread audio { processor };
        std::unique_ptr<PluginWindow> window;

        MainUI& ui() const { return *dynamic_cast<KT40AudioProcessorEditor&> (*processor.getActiveEditor()).getMainUI(); }
    };

    /** What hosts do to an instance with its editor closed: automation and a restored state reach no deleted control. */
    void touchWithoutEditor (Instance& instance)
    {
        instance.processor.state.findParameter ("thresh")->setValueNotifyingHost (juce::Random::getSystemRandom().nextFloat());
        juce::MemoryBlock state;
        instance.processor.getStateInformation (state);
        instance.processor.setStateInformation (state.getData(), (int) state.getSize());
        runMessageLoop (15);
    }

    void hoverOver (juce::Component& c)
    {
        juce::Desktop::getInstance().getMainMouseSource().setScreenPosition (c.getScreenBounds().getCentre().toFloat());
    }
}

TEST_F (EditorWindow, HundredOpensAndClosesWhileAudioRuns)
{
    const Leftovers before;
    Instance instance;

    for (int i = 0; i < 100; ++i)
    {
        instance.window = std::make_unique<PluginWindow> (instance.processor);
        // Every fourth time the pointer rests on a control: tooltip and value bubble come up.
        if (i % 4 == 0)
            hoverOver (i % 8 == 0 ? (juce::Component&) instance.ui().thresholdKnob : instance.ui().saveButton);
        instance.audio.waitForBlocks (2);
        runMessageLoop (i % 4 == 0 ? 60 : 20);

        instance.window.reset();
        touchWithoutEditor (instance);
        ASSERT_EQ (instance.processor.getActiveEditor(), nullptr);
    }

    juce::Desktop::getInstance().getMainMouseSource().setScreenPosition ({ 5.0f, 5.0f });
    runMessageLoop (50);
    Leftovers().expectNoneSince (before);
}

TEST_F (EditorWindow, TwoInstancesWithEditorsOpenAtOnce)
{
    const Leftovers before;
    {
        Instance a, b;

        for (int round = 0; round < 5; ++round)
        {
            a.window = std::make_unique<PluginWindow> (a.processor);
            b.window = std::make_unique<PluginWindow> (b.processor);
            b.window->setTopLeftPosition (60, 400);
            runMessageLoop (30);

            // Each editor follows its own instance only.
            a.processor.state.findParameter ("thresh")->setValueNotifyingHost (0.1f + 0.15f * (float) round);
            runMessageLoop (30);
            auto knobShowsItsOwn = [] (Instance& i)
            {
                return std::abs (i.ui().thresholdKnob.getValue() - i.processor.state.findParameter ("thresh")->getRealValue()) < 1.0e-3;
            };
            EXPECT_TRUE (knobShowsItsOwn (a));
            EXPECT_TRUE (knobShowsItsOwn (b));
            EXPECT_NE (a.ui().thresholdKnob.getValue(), b.ui().thresholdKnob.getValue());

            // Closed in either order, each leaves the other running.
            auto& first = round % 2 == 0 ? a : b;
            auto& second = round % 2 == 0 ? b : a;
            first.window.reset();
            touchWithoutEditor (first);
            runMessageLoop (20);
            EXPECT_NE (second.processor.getActiveEditor(), nullptr);
            second.window.reset();
            touchWithoutEditor (second);
        }
    }
    runMessageLoop (30);
    Leftovers().expectNoneSince (before);
}

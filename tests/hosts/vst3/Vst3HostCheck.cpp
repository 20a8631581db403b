// Loads the built VST3 bundle through JUCE's own hosting code (as JUCE-based
// DAWs do), opens its editor on the X display, drives it with real X events
// and checks what the host hears back through the VST3 interfaces.
//
// Usage: kt40-vst3-host <path to QuillonKT40Compressor.vst3>; exits non-zero on any failure.
//        kt40-vst3-host --contract <bundle> <renderer output>: the checks of Vst3Contract.h.
//        kt40-vst3-host --headless <bundle>: processes audio until its input ends (Vst3Headless.h).

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1   // for the host's own Display connection
#include <juce_audio_processors/juce_audio_processors.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include "product/ui/PanelLayout.h"
#include "Vst3Contract.h"
#include "Vst3Headless.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace
{
    void pump (int milliseconds) { juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds); }

    struct Event
    {
        enum Kind { begin, change, end } kind;
        int parameter;
        float value;
    };

    /** What the plug-in tells the host. The host's own setValue() calls tell no
        listener, so everything logged here was sent by the plug-in's beginEdit,
        performEdit, endEdit or restartComponent. */
    struct HostLog : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int index, float value) override { add ({ Event::change, index, value }); }
        void parameterGestureChanged (int index, bool starting) override { add ({ starting ? Event::begin : Event::end, index, 0.0f }); }

        std::vector<Event> take()
        {
            const juce::ScopedLock sl (lock);
            return std::exchange (events, {});
        }

    private:
        // Output parameter changes of a process() call would arrive on the audio thread.
        void add (Event e)
        {
            const juce::ScopedLock sl (lock);
            events.push_back (e);
        }

        juce::CriticalSection lock;
        std::vector<Event> events;
    };

    juce::String describe (const std::vector<Event>& events, const juce::AudioPluginInstance& plugin)
    {
        juce::StringArray lines;
        for (auto& e : events)
            lines.add (plugin.getParameters()[e.parameter]->getName (64) + ": "
                       + (e.kind == Event::begin ? "begin" : e.kind == Event::end ? "end" : "value " + juce::String (e.value, 4)));
        return lines.isEmpty() ? "(nothing)" : lines.joinIntoString (", ");
    }

    bool allFor (const std::vector<Event>& events, int parameter)
    {
        return std::all_of (events.begin(), events.end(), [=] (const Event& e) { return e.parameter == parameter; });
    }

    /** begin, one or more values, end, all for the one parameter. */
    bool isOneGesture (const std::vector<Event>& events, int parameter)
    {
        if (events.size() < 3 || events.front().kind != Event::begin || events.back().kind != Event::end)
            return false;

        return allFor (events, parameter)
            && std::all_of (events.begin() + 1, events.end() - 1, [] (const Event& e) { return e.kind == Event::change; });
    }

    /** Whether the plug-in asked the host to save (IComponentHandler2::setDirty). */
    struct SessionLog : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
        {
            changed = changed || details.nonParameterStateChanged;
        }

        bool changed = false;
    };

    /** A DAW keeps calling process() while its user works in the editor. */
    struct AudioThread : juce::Thread
    {
        explicit AudioThread (juce::AudioPluginInstance& p) : juce::Thread ("audio"), plugin (p) {}

        void run() override
        {
            juce::AudioBuffer<float> buffer (juce::jmax (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()), 512);
            juce::MidiBuffer midi;

            while (! threadShouldExit())
            {
                buffer.clear();
                plugin.processBlock (buffer, midi);
                wait (10);
            }
        }

        juce::AudioPluginInstance& plugin;
    };

    /** Real pointer events, sent through the X server on the host's connection. */
    struct Pointer
    {
        ::Display* display = juce::XWindowSystem::getInstance()->getDisplay();

        bool available()
        {
            int event, error, major, minor;
            return display != nullptr && XTestQueryExtension (display, &event, &error, &major, &minor);
        }

        void moveTo (juce::Point<int> logical)
        {
            const auto p = juce::Desktop::getInstance().getDisplays().logicalToPhysical (logical);
            send ([&] { XTestFakeMotionEvent (display, -1, p.x, p.y, CurrentTime); });
        }

        void button (bool down) { send ([&] { XTestFakeButtonEvent (display, Button1, down ? True : False, CurrentTime); }); }

        void click (juce::Point<int> at)
        {
            moveTo (at);
            button (true);
            button (false);
        }

        /** What the screen shows in a rectangle: the plug-in draws its editor in its own window. */
        std::vector<unsigned long> pixels (juce::Rectangle<int> logical)
        {
            const auto p = juce::Desktop::getInstance().getDisplays().logicalToPhysical (logical);
            std::vector<unsigned long> result;
            juce::XWindowSystemUtilities::ScopedXLock xLock;

            if (auto* image = XGetImage (display, XDefaultRootWindow (display), p.getX(), p.getY(),
                                         (unsigned) p.getWidth(), (unsigned) p.getHeight(), AllPlanes, ZPixmap))
            {
                for (int y = 0; y < p.getHeight(); ++y)
                    for (int x = 0; x < p.getWidth(); ++x)
                        result.push_back (XGetPixel (image, x, y));
                XDestroyImage (image);
            }

            return result;
        }

    private:
        // Both the host and the plug-in read their X connections from this message loop.
        template <typename Fn>
        void send (Fn&& fn)
        {
            {
                juce::XWindowSystemUtilities::ScopedXLock xLock;
                fn();
                XSync (display, False);
            }
            pump (60);
        }
    };

    juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& name)
    {
        for (auto* p : plugin.getParameters())
            if (p->getName (100) == name)
                return p;
        return nullptr;
    }

    int failures = 0;

    void check (bool passed, const juce::String& what, const juce::String& detail = {})
    {
        std::printf ("%s: %s%s\n", passed ? "PASS" : "FAIL", what.toRawUTF8(),
                     detail.isEmpty() ? "" : (" -- " + detail).toRawUTF8());
        std::fflush (stdout);
        failures += passed ? 0 : 1;
    }

    /** A host blob around a document text, as JUCE's VST3 hosting stores the
        component's state (which is JUCE's XML envelope around the document). */
    juce::MemoryBlock vst3HostBlob (const std::string& document)
    {
        juce::MemoryOutputStream out;
        out.writeInt (0x21324356);
        out.writeInt ((int) document.size());
        out.write (document.data(), document.size());
        out.writeByte (0);
        const auto component = out.getMemoryBlock();

        juce::XmlElement head ("VST3PluginState");
        head.createNewChildElement ("IComponent")->addTextElement (component.toBase64Encoding());
        juce::MemoryBlock blob;
        juce::AudioProcessor::copyXmlToBinary (head, blob);
        return blob;
    }

    /** Saved sessions from elsewhere: an editor size no editor allows must not
        become a window of that size, and a document of a vast number of
        attribute names is refused rather than read for minutes. */
    void checkHostileStates (juce::AudioPluginInstance& plugin, juce::AudioProcessorParameter& threshold)
    {
        const auto hugeBlob = vst3HostBlob ("<PluginState PresetVersion=\"0\" thresh=\"0.5\" UIWidth=\"40000\" UIHeight=\"16625\"/>");
        plugin.setStateInformation (hugeBlob.getData(), (int) hugeBlob.getSize());
        pump (200);
        check (threshold.getValue() == 0.5f, "a state with a huge editor size is applied");

        {
            std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditorIfNeeded());
            check (editor != nullptr && editor->getWidth() <= PanelLayout::width && editor->getHeight() <= PanelLayout::height,
                   "the editor opens no larger than the panel",
                   editor != nullptr ? juce::String (editor->getWidth()) + " x " + juce::String (editor->getHeight()) : "no editor");
        }

        std::string names ("<PluginState PresetVersion=\"0\" thresh=\"0.25\"");
        for (int i = 0; i < 200000; ++i)
            names += " n" + std::to_string (i) + "=\"\"";
        const auto namesBlob = vst3HostBlob (names + "/>");
        plugin.setStateInformation (namesBlob.getData(), (int) namesBlob.getSize());
        pump (200);
        check (threshold.getValue() == 0.5f, "a state of 200,000 attribute names is refused, the instance unchanged",
               "Threshold " + juce::String (threshold.getValue()));
    }

    /** Sets up the hosted instance and its editor, runs the checks, and tears down in order. */
    int runChecks (juce::AudioPluginInstance& plugin)
    {
        auto* threshold = findParameter (plugin, "Threshold");
        auto* bypass = findParameter (plugin, "Bypass");
        check (threshold != nullptr && bypass != nullptr, "the plug-in has Threshold and Bypass parameters");
        if (threshold == nullptr || bypass == nullptr)
            return 1;

        Pointer pointer;
        check (pointer.available(), "the X server has the XTest extension");
        if (! pointer.available())
            return 1;

        HostLog log;
        for (auto* p : plugin.getParameters())
            p->addListener (&log);

        plugin.enableAllBuses();
        plugin.prepareToPlay (48000.0, 512);
        AudioThread audio (plugin);
        audio.startThread();

        // A borderless top-level window at the screen's origin: without a window
        // manager on Xvfb, nothing moves it, so the editor sits at a known place.
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditorIfNeeded());
        juce::Component window;
        window.addAndMakeVisible (*editor);
        window.setBounds (editor->getLocalBounds());
        window.addToDesktop (0);
        window.setVisible (true);
        pump (1500);

        // Controls sit at design coordinates times the panel's drawn scale.
        const auto scale = (float) editor->getWidth() / (float) PanelLayout::width;
        const auto origin = editor->getScreenPosition();
        const auto centreOf = [&] (PanelLayout::Bounds b) { return origin + (b.toFloat().getCentre() * scale).roundToInt(); };
        // The preset name field, inside its edge.
        const auto nameField = [&] { return pointer.pixels ((PanelLayout::presetNameButton.toFloat() * scale).toNearestInt()
                                                                .reduced (3).translated (origin.x, origin.y)); };
        const auto shownAtStart = nameField();
        std::printf ("editor %d x %d at %d, %d (panel scale %.3f, display scale %.2f)\n",
                     editor->getWidth(), editor->getHeight(), origin.x, origin.y, scale,
                     juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->scale);
        check (std::abs ((float) PanelLayout::height * scale - (float) editor->getHeight()) <= 1.0f,
               "the editor has the panel's proportions");

        // 1. Automation reaches the editor, which must not send it back.
        const auto automated = 0.5f;
        log.take();
        threshold->setValue (automated);
        pump (500);
        const auto afterAutomation = log.take();
        check (afterAutomation.empty(), "host automation of Threshold is not echoed back",
               "the plug-in reported " + describe (afterAutomation, plugin));

        // 2. Dragging the knob up continues from the automated value, in one gesture.
        const auto knob = centreOf (PanelLayout::thresholdKnob);
        pointer.moveTo (knob);
        pointer.button (true);
        for (int step = 1; step <= 6; ++step)
            pointer.moveTo (knob.translated (0, -5 * step));
        pointer.button (false);
        pump (500);
        const auto drag = log.take();
        const auto dragged = threshold->getValue();
        check (isOneGesture (drag, threshold->getParameterIndex()),
               "a drag on the Threshold knob reports one gesture: begin, values, end",
               describe (drag, plugin));
        check (dragged > automated && dragged <= automated + 0.35f,
               "the drag continues from the automated Threshold value",
               "Threshold went from " + juce::String (automated) + " to " + juce::String (dragged));

        // 3. A click on Bypass turns it on; automating it off is not echoed back.
        pointer.click (centreOf (PanelLayout::bypassButton));
        pump (500);
        const auto click = log.take();
        check (bypass->getValue() == 1.0f && ! click.empty() && allFor (click, bypass->getParameterIndex()),
               "a click on the Bypass button turns Bypass on",
               "Bypass is " + juce::String (bypass->getValue()) + " after " + describe (click, plugin));

        bypass->setValue (0.0f);
        pump (500);
        const auto afterBypassAutomation = log.take();
        check (afterBypassAutomation.empty() && bypass->getValue() == 0.0f,
               "host automation of Bypass back off is not echoed back",
               "the plug-in reported " + describe (afterBypassAutomation, plugin));

        // A button that had not followed the automation would still be on and click off.
        pointer.click (centreOf (PanelLayout::bypassButton));
        pump (500);
        const auto secondClick = log.take();
        check (bypass->getValue() == 1.0f,
               "the Bypass button followed the automation: the next click turns it on again",
               "Bypass is " + juce::String (bypass->getValue()) + " after " + describe (secondClick, plugin));

        // 4. A preset loaded in the editor marks the host's session as changed.
        SessionLog session;
        plugin.addListener (&session);
        pointer.click (centreOf (PanelLayout::nextButton));
        pump (500);
        const auto shownSaturated = nameField();
        const auto loadedName = getVst3ProgramName (plugin);
        check (session.changed, "a preset loaded with the Next button marks the host's session as changed");
        check (loadedName == "Saturated Compression", "the host sees the loaded preset's name", loadedName);

        // 5. The host's saved state brings that preset back, name and values.
        check (threshold->getValue() != dragged, "the host hears the loaded preset's values",
               "Threshold still " + juce::String (threshold->getValue()));
        juce::MemoryBlock saved;
        plugin.getStateInformation (saved);
        std::vector<float> savedValues;
        for (auto* p : plugin.getParameters())
            savedValues.push_back (p->getValue());

        pointer.click (centreOf (PanelLayout::nextButton));
        pump (500);
        check (getVst3ProgramName (plugin) == "Vocal Compression", "the next preset loads", getVst3ProgramName (plugin));
        const auto shownVocal = nameField();
        check (! shownAtStart.empty() && shownVocal != shownSaturated && shownSaturated != shownAtStart,
               "the editor's name field shows each preset the editor loads");

        session.changed = false;
        plugin.setStateInformation (saved.getData(), (int) saved.getSize());
        pump (500);
        juce::StringArray wrong;
        for (auto* p : plugin.getParameters())
            if (p->getValue() != savedValues[(size_t) p->getParameterIndex()])
                wrong.add (p->getName (64) + " " + juce::String (p->getValue()) + " instead of "
                           + juce::String (savedValues[(size_t) p->getParameterIndex()]));
        check (getVst3ProgramName (plugin) == loadedName && wrong.isEmpty(),
               "the host's state restores the preset's name and every value",
               getVst3ProgramName (plugin) + " " + wrong.joinIntoString (", "));
        check (! session.changed, "restoring the host's own state does not mark the session as changed");
        plugin.removeListener (&session);
        check (nameField() == shownSaturated, "the editor shows the name of the state the host restored");

        // 6. The host's programs, loaded with the editor open: values and the name follow.
        const struct { int program; const std::vector<unsigned long>& shown; float threshold; } programs[] = {
            { 3, shownVocal, 0.6f }, { 0, shownAtStart, 0.0f }, { 2, shownSaturated, 0.76f },
        };
        for (const auto& p : programs)
        {
            plugin.setCurrentProgram (p.program);
            pump (500);
            const auto name = plugin.getProgramName (p.program);
            check (std::abs (threshold->getValue() - p.threshold) < 1.0e-6f && getVst3ProgramName (plugin) == name,
                   "the host loads the program " + name, getVst3ProgramName (plugin) + ", Threshold " + juce::String (threshold->getValue()));
            check (nameField() == p.shown, "the editor shows the name of the program " + name);
        }

        editor.reset();
        checkHostileStates (plugin, *threshold);
        audio.stopThread (2000);
        plugin.releaseResources();
        for (auto* p : plugin.getParameters())
            p->removeListener (&log);

        return failures == 0 ? 0 : 1;
    }

    int loadAndCheck (const juce::String& bundle)
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> types;
        format.findAllTypesForFile (types, bundle);
        check (types.size() == 1, "the bundle holds one plug-in", juce::String (types.size()) + " found in " + bundle);
        if (types.isEmpty())
            return 1;

        juce::String error;
        auto plugin = format.createInstanceFromDescription (*types[0], 48000.0, 512, error);
        check (plugin != nullptr, "the host creates an instance of " + types[0]->name, error);
        return plugin != nullptr ? runChecks (*plugin) : 1;
    }
}

/** A JUCE application, as a DAW is: only then does JUCE turn on Xlib's thread
    support and install its X error handler. Without that handler an X error
    JUCE's window code expects to be ignored (BadAtom under Xvfb, which has no
    window manager) ends the process. */
struct HostCheckApplication : juce::JUCEApplication
{
    const juce::String getApplicationName() override { return "kt40-vst3-host"; }
    const juce::String getApplicationVersion() override { return "1.0"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String&) override
    {
        const auto args = getCommandLineParameterArray();
        if (args.size() == 3 && args[0] == "--contract")
        {
            juce::MessageManager::callAsync ([this, args]
            {
                const auto failed = runVst3ContractChecks (args[1], juce::File (args[2]));
                // With the bundle loaded but no editor ever opened, JUCE's message
                // loop here never sees its quit message; the verdict is in, so leave.
                std::printf ("%d failed\n", failed);
                std::fflush (stdout);
                std::_Exit (failed == 0 ? 0 : 1);
            });
            return;
        }

        if (args.size() == 2 && args[0] == "--headless")
        {
            juce::MessageManager::callAsync ([this, bundle = args[1]]
            {
                setApplicationReturnValue (runVst3Headless (bundle));
                quit();
            });
            return;
        }

        if (args.size() != 1)
        {
            std::fprintf (stderr, "usage: kt40-vst3-host [--contract | --headless] <plug-in.vst3> [<renderer output.wav>]\n");
            setApplicationReturnValue (2);
            quit();
            return;
        }

        // From inside the message loop, so the checks can pump it.
        juce::MessageManager::callAsync ([this, bundle = args[0]]
        {
            setApplicationReturnValue (loadAndCheck (bundle));
            quit();
        });
    }

    void shutdown() override {}
};

START_JUCE_APPLICATION (HostCheckApplication)

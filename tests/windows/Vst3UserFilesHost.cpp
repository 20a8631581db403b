// Where the VST3 keeps its user files on Windows: %APPDATA%\Quillon Audio\KT40Compressor.
// Loads the real DLL with JUCE's VST3 hosting, opens the editor in a window and
// drives it with Win32 input: Next walks to the user presets named on the
// command line, SAVE saves one through the native save dialog (answered from a
// helper thread), and a drag on the corner writes GUISize.txt.
//   kt40-vst3-user-files <plug-in DLL inside the bundle> <user preset name>...

#include <juce_audio_processors/juce_audio_processors.h>

#include "product/ui/PanelLayout.h"
#include "tests/hosts/vst3/Vst3Contract.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <thread>

namespace
{
    const juce::String savedName ("Saved Under Wine");

    int failures = 0;

    void check (bool passed, const juce::String& what, const juce::String& detail = {})
    {
        std::printf ("%s %s%s\n", passed ? "PASS" : "FAIL", what.toRawUTF8(),
                     detail.isEmpty() ? "" : (" -- " + detail).toRawUTF8());
        std::fflush (stdout);
        failures += passed ? 0 : 1;
    }

    void pump (int milliseconds) { juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds); }

    /** From the environment, not from JUCE: the place the user's %APPDATA% names. */
    juce::File productFolder()
    {
        wchar_t appData[MAX_PATH] {};
        GetEnvironmentVariableW (L"APPDATA", appData, MAX_PATH);
        return juce::File (juce::String (appData)).getChildFile ("Quillon Audio").getChildFile ("KT40Compressor");
    }

    juce::String shownName (juce::AudioPluginInstance& plugin)
    {
        const auto document = getVst3SavedDocument (plugin);
        return document != nullptr ? document->getStringAttribute ("preset") : "(no state)";
    }

    /** The file's values that the state differs in. */
    juce::StringArray differences (const juce::XmlElement& file, const juce::XmlElement& state)
    {
        juce::StringArray wrong;
        for (int i = 0; i < file.getNumAttributes(); ++i)
        {
            const auto id = file.getAttributeName (i);
            if (id != "PresetVersion" && std::abs (file.getDoubleAttribute (id) - state.getDoubleAttribute (id, -1.0)) > 1.0e-6)
                wrong.add (id + " " + state.getStringAttribute (id) + " instead of " + file.getStringAttribute (id));
        }
        return wrong;
    }

    /** Real input through Windows' queue: the window under the cursor gets it, as a user's click. */
    struct Mouse
    {
        static void moveTo (juce::Point<int> logical)
        {
            const auto p = juce::Desktop::getInstance().getDisplays().logicalToPhysical (logical);
            // The cursor to the exact pixel; the move as input, so the window sees the pointer arrive.
            SetCursorPos (p.x, p.y);
            INPUT input {};
            input.type = INPUT_MOUSE;
            input.mi.dx = p.x * 65535 / (GetSystemMetrics (SM_CXSCREEN) - 1);
            input.mi.dy = p.y * 65535 / (GetSystemMetrics (SM_CYSCREEN) - 1);
            input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
            SendInput (1, &input, sizeof (input));
            pump (60);
        }

        static void button (bool down)
        {
            INPUT input {};
            input.type = INPUT_MOUSE;
            input.mi.dwFlags = down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
            SendInput (1, &input, sizeof (input));
            pump (60);
        }

        static void click (juce::Point<int> at)
        {
            moveTo (at);
            button (true);
            button (false);
        }
    };

    /** Answers the plug-in's save dialog while the message thread sits in its modal loop. */
    struct SaveDialogAnswer
    {
        std::atomic<bool> found { false }, answered { false };
        std::string title, proposed;
        std::thread thread;

        void start (const juce::String& name)
        {
            thread = std::thread ([this, wanted = std::wstring (name.toWideCharPointer())]
            {
                // Generous: a first dialog in a fresh prefix loads the shell's views.
                for (int waited = 0; waited < 600 && ! found; ++waited)
                {
                    Sleep (100);
                    EnumWindows (findDialog, reinterpret_cast<LPARAM> (this));
                }
                if (! found)
                    return;

                HWND edit = nullptr;
                EnumChildWindows (dialog, findEdit, reinterpret_cast<LPARAM> (&edit));
                if (edit == nullptr)
                {
                    PostMessageW (dialog, WM_CLOSE, 0, 0);
                    return;
                }

                wchar_t text[512] {};
                SendMessageW (edit, WM_GETTEXT, 512, reinterpret_cast<LPARAM> (text));
                proposed = juce::String (text).toStdString();
                SendMessageW (edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM> (wanted.c_str()));

                if (auto save = GetDlgItem (dialog, IDOK))
                {
                    PostMessageW (save, BM_CLICK, 0, 0);
                    answered = true;
                }
                else
                {
                    PostMessageW (dialog, WM_CLOSE, 0, 0);
                }
            });
        }

        void join()
        {
            if (thread.joinable())
                thread.join();
        }

    private:
        HWND dialog = nullptr;

        static BOOL CALLBACK findDialog (HWND window, LPARAM context)
        {
            auto& self = *reinterpret_cast<SaveDialogAnswer*> (context);
            DWORD owner = 0;
            GetWindowThreadProcessId (window, &owner);
            wchar_t className[64] {}, title[256] {};
            GetClassNameW (window, className, 64);
            GetWindowTextW (window, title, 256);

            // A dialog box of this process: the plug-in's own windows are JUCE's.
            if (owner != GetCurrentProcessId() || ! IsWindowVisible (window) || std::wstring (className) != L"#32770")
                return TRUE;

            self.dialog = window;
            self.title = juce::String (title).toStdString();
            self.found = true;
            return FALSE;
        }

        static BOOL CALLBACK findEdit (HWND window, LPARAM context)
        {
            wchar_t className[64] {};
            GetClassNameW (window, className, 64);
            if (std::wstring (className) != L"Edit" || ! IsWindowVisible (window))
                return TRUE;

            *reinterpret_cast<HWND*> (context) = window;
            return FALSE;
        }
    };

    juce::File findUserPreset (const juce::File& presets, const juce::String& name)
    {
        const auto file = name + ".kt40comp";
        if (presets.getChildFile (file).existsAsFile())
            return presets.getChildFile (file);

        for (const auto& bank : presets.findChildFiles (juce::File::findDirectories, false))
            if (bank.getChildFile (file).existsAsFile())
                return bank.getChildFile (file);

        return {};
    }

    void runChecks (juce::AudioPluginInstance& plugin, const juce::StringArray& wanted)
    {
        const auto folder = productFolder();
        const auto presets = folder.getChildFile ("Presets");
        std::printf ("product folder: %s\n", folder.getFullPathName().toRawUTF8());

        plugin.enableAllBuses();
        plugin.prepareToPlay (48000.0, 512);

        // A borderless window at a known place, so the panel's controls sit at known screen points.
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditorIfNeeded());
        juce::Component window;
        window.addAndMakeVisible (*editor);
        window.setBounds (editor->getLocalBounds().withPosition (40, 40));
        window.addToDesktop (0);
        window.setVisible (true);
        pump (1500);

        const auto scale = (float) editor->getWidth() / (float) PanelLayout::width;
        const auto origin = editor->getScreenPosition();
        const auto centreOf = [&] (PanelLayout::Bounds b) { return origin + (b.toFloat().getCentre() * scale).roundToInt(); };
        std::printf ("editor %d x %d at %d, %d (panel scale %.3f)\n", editor->getWidth(), editor->getHeight(),
                     origin.x, origin.y, scale);

        // 1. Next walks the factory presets, then the user's; each shows up with its file's values.
        juce::StringArray seen;
        for (int click = 0; click < 3 + wanted.size() + 3; ++click)
        {
            Mouse::click (centreOf (PanelLayout::nextButton));
            pump (400);
            const auto name = shownName (plugin);
            if (seen.contains (name))
                break;
            seen.add (name);

            if (wanted.contains (name))
            {
                const auto file = juce::parseXML (findUserPreset (presets, name));
                const auto state = getVst3SavedDocument (plugin);
                const auto wrong = file != nullptr && state != nullptr ? differences (*file, *state) : juce::StringArray ("unreadable");
                check (wrong.isEmpty(), "the user preset '" + name + "' loads with its file's values", wrong.joinIntoString (", "));
            }
        }
        std::printf ("Next showed: %s\n", seen.joinIntoString (", ").toRawUTF8());
        for (const auto& name : wanted)
            check (seen.contains (name), "the editor's Next button reaches the user preset '" + name + "' from %APPDATA%");

        // 2. SAVE: the native dialog starts in the presets folder, so a bare name lands there.
        const auto before = shownName (plugin);
        const auto target = presets.getChildFile (savedName + ".kt40comp");
        check (! target.exists(), "no earlier '" + savedName + "' preset is in the way");
        SaveDialogAnswer answer;
        answer.start (savedName);
        Mouse::click (centreOf (PanelLayout::saveButton));
        // The click returns once the modal dialog is answered; pump until the helper is done.
        for (int waited = 0; waited < 150 && ! target.existsAsFile(); ++waited)
            pump (200);
        answer.join();

        check (answer.found, "the SAVE button opens a save dialog", answer.found ? "'" + juce::String (answer.title) + "'" : "none appeared");
        check (answer.proposed == (juce::File::createLegalFileName (before) + ".kt40comp").toStdString(),
               "the dialog proposes the shown preset's name", "'" + juce::String (answer.proposed) + "'");
        check (answer.answered && target.existsAsFile(), "the preset saved under a bare name lands in %APPDATA%\\Quillon Audio\\KT40Compressor\\Presets",
               target.getFullPathName());
        const auto savedFile = juce::parseXML (target);
        const auto state = getVst3SavedDocument (plugin);
        check (savedFile != nullptr && savedFile->hasTagName ("PluginState") && state != nullptr && differences (*state, *savedFile).isEmpty(),
               "the saved file parses as the plug-in's state, the host's values in it");
        check (shownName (plugin) == savedName, "the host's state takes the saved preset's name", shownName (plugin));

        // 3. A drag on the corner: the size chosen lands in GUISize.txt beside the presets.
        const auto sizeFile = folder.getChildFile ("GUISize.txt");
        const auto corner = origin + juce::Point<int> (editor->getWidth() - 6, editor->getHeight() - 6);
        Mouse::moveTo (corner);
        Mouse::button (true);
        for (int step = 1; step <= 8; ++step)
            Mouse::moveTo (corner - juce::Point<int> (30 * step, 12 * step));
        Mouse::button (false);
        pump (800);
        const auto sized = juce::parseXML (sizeFile);
        const auto written = sized != nullptr ? sized->getDoubleAttribute ("scale") * PanelLayout::width : 0.0;
        check (editor->getWidth() < juce::roundToInt (scale * (float) PanelLayout::width) && std::abs (written - editor->getWidth()) <= 2.0,
               "a resize of the editor writes its size to GUISize.txt in the product folder",
               "editor " + juce::String (editor->getWidth()) + " wide, the file says " + juce::String (written));

        editor.reset();
        plugin.releaseResources();
    }
}

struct UserFilesHostApplication : juce::JUCEApplication
{
    const juce::String getApplicationName() override { return "kt40-vst3-user-files"; }
    const juce::String getApplicationVersion() override { return "1.0"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String&) override
    {
        auto args = getCommandLineParameterArray();
        if (args.size() < 2)
        {
            std::fprintf (stderr, "usage: kt40-vst3-user-files <plug-in DLL> <user preset name>...\n");
            setApplicationReturnValue (2);
            quit();
            return;
        }

        // From inside the message loop, so the checks can pump it.
        juce::MessageManager::callAsync ([this, args]
        {
            juce::VST3PluginFormat format;
            juce::OwnedArray<juce::PluginDescription> types;
            format.findAllTypesForFile (types, args[0]);
            juce::String error;
            auto plugin = types.isEmpty() ? nullptr : format.createInstanceFromDescription (*types[0], 48000.0, 512, error);
            check (plugin != nullptr, "the host loads the VST3", args[0] + " " + error);

            if (plugin != nullptr)
                runChecks (*plugin, juce::StringArray (args.begin() + 1, args.size() - 1));

            plugin.reset();
            std::printf ("%d failed\n", failures);
            std::fflush (stdout);
            setApplicationReturnValue (failures == 0 ? 0 : 1);
            quit();
        });
    }

    void shutdown() override {}
};

START_JUCE_APPLICATION (UserFilesHostApplication)

// A host that embeds the plug-in's own X11 editor as LV2 hosts do: lilv runs
// the instance, the editor sits in a window of ours with instance-access, gets
// idle calls and real pointer events, and every port write it makes is
// recorded. The editor must tell the host each value the host's ports do not
// stand for yet, exactly once, and nothing else; and show the name of any
// preset the host applies while it is open.
//
// Usage: kt40-lv2-editor-host <LV2 bundle folder>   (on a display of its own)

#include "framework/Base64Block.h"
#include "product/ui/PanelLayout.h"

#include "Lv2TestHost.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{
    using testing_support::check;
    using testing_support::failed;
    using testing_support::passed;
    using testing_support::UridMap;

    constexpr auto pluginUri = "https://quillonaudio.com/plugins/kt40-compressor";
    constexpr uint32_t inputPort = 9, modePort = 10, distortPort = 11, threshPort = 13, bypassPort = 14;
    constexpr uint32_t blockSize = 512;

    // Where the editor at its default half size (800 x 332) has its controls.
    constexpr int editorWidth = 800, editorHeight = 332;
    constexpr int knobX = 316, knobY = 139, bypassX = 656, bypassY = 311;

    /** What every instance and editor here shares: the display, lilv's view of the bundle, URIDs. */
    struct Host
    {
        Display* display = nullptr;
        LilvWorld* world = nullptr;
        const LilvPlugin* plugin = nullptr;
        UridMap urids;
    };

    using PortValues = std::map<uint32_t, float>;
    /** Port writes in the order the editor made them. */
    using Writes = std::vector<std::pair<uint32_t, float>>;

    PortValues lastValues (const Writes& writes)
    {
        PortValues last;
        for (const auto& [port, value] : writes)
            last[port] = value;
        return last;
    }

    /** One instance with every port connected: control inputs at their defaults, silence in. */
    struct Plugin
    {
        explicit Plugin (Host& host) : plugin (host.plugin), urids (host.urids)
        {
            const LV2_Feature mapFeature { LV2_URID__map, &urids.feature };
            const LV2_Feature* features[] { &mapFeature, nullptr };
            instance = lilv_plugin_instantiate (plugin, 48000.0, features);

            if (instance == nullptr)
                return;

            const auto numPorts = lilv_plugin_get_num_ports (plugin);
            ports.resize (numPorts);
            defaults.resize (numPorts);
            lilv_plugin_get_port_ranges_float (plugin, nullptr, nullptr, defaults.data());

            auto* audioClass = lilv_new_uri (host.world, LILV_URI_AUDIO_PORT);
            auto* atomClass = lilv_new_uri (host.world, LV2_ATOM__AtomPort);
            auto* inputClass = lilv_new_uri (host.world, LILV_URI_INPUT_PORT);

            for (uint32_t i = 0; i < numPorts; ++i)
            {
                const auto* port = lilv_plugin_get_port_by_index (plugin, i);
                auto& buffer = ports[i];

                if (lilv_port_is_a (plugin, port, audioClass))
                    buffer.kind = Buffer::audio;
                else if (lilv_port_is_a (plugin, port, atomClass))
                    buffer.kind = lilv_port_is_a (plugin, port, inputClass) ? Buffer::atomIn : Buffer::atomOut;
                else
                    buffer.value = std::isnan (defaults[i]) ? 0.0f : defaults[i];

                buffer.data.resize (buffer.kind == Buffer::audio ? blockSize / 2 : (buffer.kind == Buffer::control ? 0 : 2048));
                lilv_instance_connect_port (instance, i, buffer.kind == Buffer::control ? static_cast<void*> (&buffer.value)
                                                                                        : buffer.data.data());
            }

            lilv_node_free (audioClass);
            lilv_node_free (atomClass);
            lilv_node_free (inputClass);
            lilv_instance_activate (instance);
        }

        ~Plugin()
        {
            if (instance != nullptr)
            {
                lilv_instance_deactivate (instance);
                lilv_instance_free (instance);
            }
        }

        void set (const PortValues& values)
        {
            for (const auto& [port, value] : values)
                ports[port].value = value;
        }

        void run()
        {
            if (instance == nullptr)
                return;

            for (auto& buffer : ports)
            {
                if (buffer.kind == Buffer::audio)
                    std::fill (buffer.data.begin(), buffer.data.end(), 0);

                if (buffer.kind == Buffer::atomIn || buffer.kind == Buffer::atomOut)
                {
                    auto* atom = reinterpret_cast<LV2_Atom*> (buffer.data.data());
                    const auto capacity = (uint32_t) (buffer.data.size() * sizeof (uint64_t) - sizeof (LV2_Atom));
                    atom->type = buffer.kind == Buffer::atomIn ? urids.map (LV2_ATOM__Sequence) : 0;
                    atom->size = buffer.kind == Buffer::atomIn ? (uint32_t) sizeof (LV2_Atom_Sequence_Body) : capacity;
                    reinterpret_cast<LV2_Atom_Sequence*> (atom)->body = {};
                }
            }

            lilv_instance_run (instance, blockSize);
        }

        /** A saved state: every property the plug-in stores, as a host keeps them. */
        struct Property
        {
            std::string bytes;
            uint32_t type = 0, flags = 0;
        };
        using State = std::map<uint32_t, Property>;

        const LV2_State_Interface& stateInterface() const
        {
            return *static_cast<const LV2_State_Interface*> (lilv_instance_get_extension_data (instance, LV2_STATE__interface));
        }

        State save() const
        {
            State state;
            const auto store = [] (LV2_State_Handle h, uint32_t key, const void* value, size_t size, uint32_t type, uint32_t flags)
            {
                (*static_cast<State*> (h))[key] = { std::string (static_cast<const char*> (value), size), type, flags };
                return LV2_STATE_SUCCESS;
            };

            if (instance != nullptr)
                stateInterface().save (lilv_instance_get_handle (instance), store, &state,
                                       LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, nullptr);
            return state;
        }

        bool restore (const State& state)
        {
            const auto retrieve = [] (LV2_State_Handle h, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags) -> const void*
            {
                const auto& properties = *static_cast<const State*> (h);
                const auto found = properties.find (key);
                if (found == properties.end())
                    return nullptr;
                *size = found->second.bytes.size();
                *type = found->second.type;
                *flags = found->second.flags;
                return found->second.bytes.data();
            };

            return instance != nullptr
                   && stateInterface().restore (lilv_instance_get_handle (instance), retrieve, const_cast<State*> (&state), 0, nullptr)
                          == LV2_STATE_SUCCESS;
        }

        /** A parameter's normalised value in the saved state document; NaN when missing. */
        float saved (const char* id) const
        {
            const auto state = save();
            const auto text = state.find (urids.map ((std::string (pluginUri) + ":StateString").c_str()));
            juce::MemoryBlock block;

            if (text == state.end() || ! quillon::decodeBase64Block (text->second.bytes.data(), text->second.bytes.size(), block))
                return NAN;

            const std::string document (static_cast<const char*> (block.getData()), block.getSize());
            const auto at = document.find (" " + std::string (id) + "=\"");
            return at != std::string::npos ? std::strtof (document.c_str() + at + std::string (id).size() + 3, nullptr) : NAN;
        }

        struct Buffer
        {
            enum Kind { control, audio, atomIn, atomOut } kind = control;
            float value = 0.0f;
            std::vector<uint64_t> data;
        };

        const LilvPlugin* plugin;
        UridMap& urids;
        LilvInstance* instance = nullptr;
        std::vector<Buffer> ports;
        std::vector<float> defaults;
    };

    /** The plug-in's editor in a window of ours, with its port writes as the host receives them. */
    struct Editor
    {
        Editor (Host& host, Plugin& p) : display (host.display), plugin (p)
        {
            window = XCreateSimpleWindow (display, XDefaultRootWindow (display), 0, 0, editorWidth, editorHeight, 0, 0, 0);
            XMapWindow (display, window);
            XSync (display, False);

            auto* uis = lilv_plugin_get_uis (host.plugin);
            const auto* ui = lilv_uis_get (uis, lilv_uis_begin (uis));
            auto* binary = ui != nullptr ? lilv_file_uri_parse (lilv_node_as_uri (lilv_ui_get_binary_uri (ui)), nullptr) : nullptr;
            auto* bundle = ui != nullptr ? lilv_file_uri_parse (lilv_node_as_uri (lilv_ui_get_bundle_uri (ui)), nullptr) : nullptr;
            library = binary != nullptr ? dlopen (binary, RTLD_NOW | RTLD_LOCAL) : nullptr;
            auto* entry = library != nullptr ? reinterpret_cast<LV2UI_DescriptorFunction> (dlsym (library, "lv2ui_descriptor")) : nullptr;

            for (uint32_t i = 0; entry != nullptr && descriptor == nullptr; ++i)
            {
                const auto* candidate = entry (i);
                if (candidate == nullptr)
                    break;
                if (std::string (candidate->URI) == lilv_node_as_uri (lilv_ui_get_uri (ui)))
                    descriptor = candidate;
            }

            const LV2_Feature map { LV2_URID__map, &host.urids.feature };
            const LV2_Feature parent { LV2_UI__parent, reinterpret_cast<void*> (window) };
            const LV2_Feature access { LV2_INSTANCE_ACCESS_URI, lilv_instance_get_handle (plugin.instance) };
            const LV2_Feature resizing { LV2_UI__resize, &resize };
            const LV2_Feature idling { LV2_UI__idleInterface, nullptr };
            const LV2_Feature* features[] { &map, &parent, &access, &resizing, &idling, nullptr };

            if (descriptor != nullptr)
            {
                handle = descriptor->instantiate (descriptor, pluginUri, bundle, &Editor::recordWrite, this, &widget, features);
                if (descriptor->extension_data != nullptr)
                    idleInterface = static_cast<const LV2UI_Idle_Interface*> (descriptor->extension_data (LV2_UI__idleInterface));
            }

            lilv_free (binary);
            lilv_free (bundle);
            lilv_uis_free (uis);
        }

        ~Editor()
        {
            if (handle != nullptr)
                descriptor->cleanup (handle);
            if (library != nullptr)
                dlclose (library);
            XDestroyWindow (display, window);
            XSync (display, False);
        }

        bool isOpen() const { return handle != nullptr && idleInterface != nullptr && widget != nullptr; }

        /** Idle calls at about 100 per second, as hosts give them. */
        void idle (int rounds)
        {
            for (int i = 0; i < rounds; ++i)
                idleOnce();
        }

        /** Idles until the writes so far satisfy done, at most a few seconds. */
        bool idleUntil (const std::function<bool()>& done)
        {
            for (int i = 0; i < 500 && ! done(); ++i)
                idleOnce();
            return done();
        }

        Writes takeWrites() { return std::exchange (writes, {}); }

        /** As a host passes a port change on to its editor. */
        void portEvent (uint32_t port, float value)
        {
            descriptor->port_event (handle, port, sizeof (float), 0, &value);
        }

        /** Real pointer events at a point of the editor. */
        void pointerTo (int x, int y)
        {
            int rootX = 0, rootY = 0;
            Window child {};
            XTranslateCoordinates (display, reinterpret_cast<Window> (widget), XDefaultRootWindow (display), x, y, &rootX, &rootY, &child);
            XTestFakeMotionEvent (display, -1, rootX, rootY, CurrentTime);
            XFlush (display);
            idle (5);
        }

        void button (bool down)
        {
            XTestFakeButtonEvent (display, 1, down ? True : False, CurrentTime);
            XFlush (display);
            idle (5);
        }

        /** What the preset name field shows, inside its edge. */
        std::vector<unsigned long> nameField() const
        {
            const auto scale = (float) editorWidth / (float) PanelLayout::width;
            const auto r = (PanelLayout::presetNameButton.toFloat() * scale).toNearestInt().reduced (3);
            std::vector<unsigned long> pixels;

            if (auto* image = XGetImage (display, reinterpret_cast<Window> (widget), r.getX(), r.getY(),
                                         (unsigned) r.getWidth(), (unsigned) r.getHeight(), AllPlanes, ZPixmap))
            {
                for (int y = 0; y < r.getHeight(); ++y)
                    for (int x = 0; x < r.getWidth(); ++x)
                        pixels.push_back (XGetPixel (image, x, y));
                XDestroyImage (image);
            }

            return pixels;
        }

        std::pair<int, int> size() const
        {
            Window root {};
            int x = 0, y = 0;
            unsigned width = 0, height = 0, border = 0, depth = 0;
            XGetGeometry (display, reinterpret_cast<Window> (widget), &root, &x, &y, &width, &height, &border, &depth);
            return { (int) width, (int) height };
        }

        Writes writes;
        bool writesWellFormed = true;

    private:
        void idleOnce()
        {
            idleInterface->idle (handle);
            while (XPending (display) > 0)
            {
                XEvent event;
                XNextEvent (display, &event);
            }
            usleep (10000);
        }

        static void recordWrite (LV2UI_Controller controller, uint32_t port, uint32_t size, uint32_t protocol, const void* buffer)
        {
            auto& editor = *static_cast<Editor*> (controller);
            editor.writesWellFormed = editor.writesWellFormed && size == sizeof (float) && protocol == 0
                                      && port < editor.plugin.ports.size() && editor.plugin.ports[port].kind == Plugin::Buffer::control;
            if (size == sizeof (float))
                editor.writes.emplace_back (port, *static_cast<const float*> (buffer));
        }

        Display* display;
        Plugin& plugin;
        Window window {};
        void* library = nullptr;
        const LV2UI_Descriptor* descriptor = nullptr;
        LV2UI_Handle handle = nullptr;
        LV2UI_Widget widget = nullptr;
        const LV2UI_Idle_Interface* idleInterface = nullptr;
        LV2UI_Resize resize { this, [] (LV2UI_Feature_Handle h, int width, int height)
                              {
                                  auto& editor = *static_cast<Editor*> (h);
                                  XResizeWindow (editor.display, editor.window, (unsigned) width, (unsigned) height);
                                  return 0;
                              } };
    };

    std::string describe (const Writes& writes)
    {
        std::string text = "[";
        for (size_t i = 0; i < writes.size() && i < 12; ++i)
            text += " " + std::to_string (writes[i].first) + ": " + std::to_string (writes[i].second);
        return text + (writes.size() > 12 ? " ... ]" : " ]");
    }

    bool sameValues (const PortValues& a, const PortValues& b)
    {
        if (a.size() != b.size())
            return false;
        for (const auto& [port, value] : a)
            if (b.count (port) == 0 || std::abs (b.at (port) - value) > 1.0e-4f)
                return false;
        return true;
    }

    /** The host takes the editor's writes into its ports, the last one per port winning,
        and runs: nothing more may follow. */
    void checkSettles (Plugin& plugin, Editor& editor, const Writes& written, const std::string& what)
    {
        plugin.set (lastValues (written));
        plugin.run();
        editor.idle (30);
        const auto after = editor.takeWrites();
        check (after.empty(), what + ": once the host runs with the writes, no more follow " + describe (after));
    }

    /** A port value the host sets itself, and the normalised value the plug-in must then save. */
    struct HostMove
    {
        uint32_t port;
        const char* id;
        float value, normalised;
    };

    /** Each move as a host makes it: port, editor told, a run, idle calls. The plug-in
        follows, and the editor writes nothing back. */
    void checkHostMoves (Plugin& plugin, Editor& editor, const std::vector<HostMove>& moves, const std::string& what)
    {
        for (const auto& move : moves)
        {
            plugin.set ({ { move.port, move.value } });
            editor.portEvent (move.port, move.value);
            plugin.run();
            editor.idle (30);
            const auto after = editor.takeWrites();
            const auto where = what + ": the host sets " + move.id + " to " + std::to_string (move.value);
            check (after.empty(), where + ": nothing is written back " + describe (after));
            check (std::abs (plugin.saved (move.id) - move.normalised) < 1.0e-6f,
                   where + ": the plug-in follows (saved " + std::to_string (plugin.saved (move.id)) + ")");
        }
    }

    /** A fresh instance that has run once, and its editor once opened. */
    struct Session
    {
        explicit Session (Host& h) : host (h), plugin (h) { plugin.run(); }

        bool open (const std::string& what)
        {
            if (! check (plugin.instance != nullptr, what + ": the plug-in instantiates"))
                return false;
            editor.emplace (host, plugin);
            return check (editor->isOpen(), what + ": the editor opens in our window");
        }

        /** Opens the editor and lets it settle, its opening writes left out. */
        bool openSettled (const std::string& what)
        {
            if (! open (what))
                return false;
            editor->idle (30);
            editor->takeWrites();
            return true;
        }

        Host& host;
        Plugin plugin;
        std::optional<Editor> editor;
    };

    void checkOpening (Host& host)
    {
        Session session (host);
        if (! session.open ("a fresh instance"))
            return;

        session.editor->idle (50);
        bool defaults = true;
        for (const auto& [port, value] : session.editor->takeWrites())
            defaults = defaults && value == session.plugin.defaults[port];
        check (defaults, "a fresh editor writes no value but the ports' defaults");
        check (session.editor->writesWellFormed, "every write is one float to a control port, protocol 0");
    }

    /** A state saved with other values reaches the host as writes of exactly those, restored
        while the editor is open or before it opens. */
    void checkRestores (Host& host)
    {
        const PortValues changed { { inputPort, 6.0f }, { distortPort, 25.0f }, { threshPort, -6.0f } };

        Plugin source (host);
        source.set (changed);
        source.run();
        const auto state = source.save();

        const struct { const char* what; bool beforeOpening; } cases[] = {
            { "a state restored while the editor is open", false },
            { "a state restored before the editor opens", true },
        };

        for (const auto& c : cases)
        {
            Session session (host);
            auto& plugin = session.plugin;

            if (c.beforeOpening)
            {
                check (plugin.restore (state), std::string (c.what) + ": restored");
                plugin.run();
            }

            if (! (c.beforeOpening ? session.open (c.what) : session.openSettled (c.what)))
                continue;

            auto& editor = *session.editor;

            if (! c.beforeOpening)
            {
                check (plugin.restore (state), std::string (c.what) + ": restored");
                plugin.run();
            }

            editor.idleUntil ([&] { return editor.writes.size() >= changed.size(); });
            editor.idle (30);
            const auto written = editor.takeWrites();
            check (written.size() == changed.size() && sameValues (lastValues (written), changed),
                   std::string (c.what) + ": the host hears each changed value once, exactly " + describe (written));
            checkSettles (plugin, editor, written, c.what);
        }
    }

    /** Port changes the host makes reach the plug-in; the editor writes nothing back. */
    void checkHostChanges (Host& host)
    {
        Session session (host);
        if (! session.openSettled ("host changes"))
            return;

        checkHostMoves (session.plugin, *session.editor,
                        { { threshPort, "thresh", -6.0f, 0.25f },
                          { inputPort, "input", 6.0f, 0.625f },
                          { bypassPort, "bypass", 1.0f, 1.0f } },
                        "an open editor");
    }

    /** A drag on the threshold knob and a click on Bypass, with real pointer events. */
    void checkPointer (Host& host)
    {
        Session session (host);
        if (! session.openSettled ("pointer"))
            return;

        auto& plugin = session.plugin;
        auto& editor = *session.editor;

        const auto [width, height] = editor.size();
        // Half of the panel's 665 pixels rounds either way.
        if (! check (width == editorWidth && std::abs (height - editorHeight) <= 1,
                     "the editor opens at 800 x 332 (" + std::to_string (width) + " x " + std::to_string (height) + ")"))
            return;

        editor.pointerTo (knobX, knobY);
        editor.button (true);
        for (int dy = 5; dy <= 20; dy += 5)
            editor.pointerTo (knobX, knobY - dy);
        editor.button (false);
        editor.idleUntil ([&] { return ! editor.writes.empty(); });
        editor.idle (10);

        auto written = editor.takeWrites();
        const auto dragged = lastValues (written);
        const auto threshold = dragged.count (threshPort) == 1 ? dragged.at (threshPort) : NAN;
        check (dragged.size() == 1 && threshold < -0.5f,
               "a drag up on the threshold knob writes thresholds, the last below -0.5 dB " + describe (written));

        editor.pointerTo (bypassX, bypassY);
        editor.button (true);
        editor.button (false);
        editor.idleUntil ([&] { return ! editor.writes.empty(); });
        editor.idle (10);

        const auto clicked = editor.takeWrites();
        check (clicked == Writes { { bypassPort, 1.0f } }, "a click on Bypass writes bypass on, nothing else " + describe (clicked));
        check (editor.writesWellFormed, "pointer: every write is one float to a control port, protocol 0");

        written.insert (written.end(), clicked.begin(), clicked.end());
        checkSettles (plugin, editor, written, "pointer");
        check (std::abs (plugin.saved ("thresh") * -24.0f - threshold) < 1.0e-4f && plugin.saved ("bypass") == 1.0f,
               "the host's copy of the writes leaves the dragged threshold and Bypass in place");

        // Later the host moves the same ports away and back to the values the editor
        // once wrote (automation, its own controls): each move is the host's own.
        checkHostMoves (plugin, editor,
                        { { bypassPort, "bypass", 0.0f, 0.0f },
                          { bypassPort, "bypass", 1.0f, 1.0f },
                          { threshPort, "thresh", -6.0f, 0.25f },
                          { threshPort, "thresh", threshold, threshold / -24.0f } },
                        "after the editor's writes");

        // A host that runs once per queued write, the drag's older values after its
        // newer ones were written: the editor's last value stays, and the host ends with it.
        editor.pointerTo (knobX, knobY - 20);
        editor.button (true);
        for (int dy = 15; dy >= 0; dy -= 5)
            editor.pointerTo (knobX, knobY - dy);
        editor.button (false);
        editor.idleUntil ([&] { return ! editor.writes.empty(); });
        editor.idle (10);

        auto queued = editor.takeWrites();
        const auto back = lastValues (queued).count (threshPort) == 1 ? lastValues (queued).at (threshPort) : NAN;
        check (queued.size() > 1 && back > threshold, "a drag back down writes several thresholds " + describe (queued));

        for (int round = 0; round < 3 && ! queued.empty(); ++round)
        {
            for (const auto& write : queued)
            {
                plugin.set ({ write });
                plugin.run();
            }

            editor.idle (30);
            queued = editor.takeWrites();
        }

        check (queued.empty() && std::abs (plugin.saved ("thresh") * -24.0f - back) < 1.0e-4f,
               "one run per queued write: the editor's last threshold stays and the writes stop "
                   + describe (queued) + " (plug-in at " + std::to_string (plugin.saved ("thresh") * -24.0f) + " dB)");
    }
}

namespace
{
    /** A preset of the bundle applied as jalv and Ardour apply one from their menus:
        lilv restores the plug-in's state, then sets the ports, and the host tells
        an open editor each port's new value. */
    bool applyPreset (Host& host, Plugin& plugin, Editor* editor, const char* preset)
    {
        auto* uri = lilv_new_uri (host.world, (std::string (pluginUri) + preset).c_str());
        lilv_world_load_resource (host.world, uri);
        auto* state = lilv_state_new_from_world (host.world, &host.urids.feature, uri);
        lilv_node_free (uri);

        if (state == nullptr)
            return false;

        struct Target { Host& host; Plugin& plugin; Editor* editor; } target { host, plugin, editor };
        const auto setPort = [] (const char* symbol, void* user, const void* value, uint32_t size, uint32_t type)
        {
            auto& t = *static_cast<Target*> (user);
            auto* symbolNode = lilv_new_string (t.host.world, symbol);
            const auto* port = lilv_plugin_get_port_by_symbol (t.host.plugin, symbolNode);
            lilv_node_free (symbolNode);

            if (port == nullptr || size != sizeof (float) || type != t.host.urids.map (LV2_ATOM__Float))
                return;

            const auto index = lilv_port_get_index (t.host.plugin, port);
            const auto v = *static_cast<const float*> (value);
            t.plugin.set ({ { index, v } });
            if (t.editor != nullptr)
                t.editor->portEvent (index, v);
        };

        lilv_state_restore (state, plugin.instance, setPort, &target, 0, nullptr);
        lilv_state_free (state);
        plugin.run();
        return true;
    }

    /** jalv -p URI:factory3, then the other presets from its menu with the editor
        open: the name field shows each as it does when the preset was applied
        before the editor opened, and Init puts every value and port back. */
    void checkPresetNames (Host& host)
    {
        const struct { const char* uri; const char* name; } presets[] = {
            { ":factory3", "Vocal Compression" }, { ":factory1", "Limiter" },
            { ":preset1", "Init" }, { ":factory2", "Saturated Compression" },
        };

        std::map<std::string, std::vector<unsigned long>> shown;
        for (const auto& p : presets)
        {
            Session session (host);
            const auto what = std::string ("the editor opened after the preset ") + p.name;
            if (! check (applyPreset (host, session.plugin, nullptr, p.uri), what + ": the preset applies")
                || ! session.openSettled (what))
                return;
            shown[p.name] = session.editor->nameField();
        }

        check (shown.size() == std::size (presets) && ! shown.begin()->second.empty()
                   && std::all_of (shown.begin(), shown.end(), [&] (const auto& a)
                                   { return std::count_if (shown.begin(), shown.end(), [&] (const auto& b) { return a.second == b.second; }) == 1; }),
               "each preset's name looks different in the name field");

        Session session (host);
        if (! applyPreset (host, session.plugin, nullptr, presets[0].uri) || ! session.openSettled ("the presets' names"))
            return;

        auto& editor = *session.editor;
        check (editor.nameField() == shown[presets[0].name], "the editor opens showing Vocal Compression");

        for (size_t i = 1; i < std::size (presets); ++i)
        {
            const auto& p = presets[i];
            const auto what = std::string ("the host applies the preset ") + p.name + " with the editor open";
            check (applyPreset (host, session.plugin, &*session.editor, p.uri), what + ": it applies");
            editor.idleUntil ([&] { return editor.nameField() == shown[p.name]; });
            check (editor.nameField() == shown[p.name], what + ": the editor shows its name");

            // The host takes what the editor writes meanwhile: the preset's own values.
            session.plugin.set (lastValues (editor.takeWrites()));
            session.plugin.run();

            if (std::string (p.name) == "Init")
            {
                check (session.plugin.saved ("thresh") == 0.0f && session.plugin.saved ("limit") == 0.0f
                           && session.plugin.saved ("makeup") == 0.0f && session.plugin.saved ("spare3") == 1.0f,
                       what + ": every parameter is at its default again");
                check (session.plugin.ports[threshPort].value == session.plugin.defaults[threshPort]
                           && session.plugin.ports[modePort].value == session.plugin.defaults[modePort],
                       what + ": the host's Threshold and Mode ports are at their defaults again");
            }
        }
    }

    /** The state text JUCE's LV2 client stores: its host-state envelope around
        the document, in JUCE's base-64 form, with the closing zero it saves. */
    std::string stateText (const std::string& document)
    {
        juce::MemoryOutputStream blob;
        blob.writeInt (0x21324356);
        blob.writeInt ((int) document.size());
        blob.write (document.data(), document.size());
        blob.writeByte (0);
        return blob.getMemoryBlock().toBase64Encoding().toStdString() + std::string (1, '\0');
    }

    /** Sizes a saved session or the shared size file asks for are held to the
        panel's limits: one beyond them would ask for a window (and pixels) of any size. */
    void checkStoredSizes (Host& host, const juce::File& home)
    {
        const auto sizeFile = home.getChildFile (".config/Quillon Audio/KT40Compressor/GUISize.txt");
        const struct { const char* what; const char* document; const char* sizeFile; int width, height; } cases[] = {
            { "a session's editor size of 40000 x 16625", "<PluginState UIWidth=\"40000\" UIHeight=\"16625\"/>", nullptr, 1600, 665 },
            { "a session's editor size of 10 x 4",        "<PluginState UIWidth=\"10\" UIHeight=\"4\"/>",         nullptr, 533, 221 },
            { "a size file asking for scale 25",          nullptr, "<GUISize scale=\"25\"/>",                          1600, 665 },
        };

        for (const auto& c : cases)
        {
            sizeFile.deleteFile();
            if (c.sizeFile != nullptr)
                check (sizeFile.getParentDirectory().createDirectory() && sizeFile.replaceWithText (c.sizeFile),
                       std::string (c.what) + ": the size file is written");

            Session session (host);
            if (c.document != nullptr)
            {
                auto state = session.plugin.save();
                const auto key = host.urids.map ((std::string (pluginUri) + ":StateString").c_str());
                if (! check (state.count (key) == 1, std::string (c.what) + ": the plug-in saves its state text"))
                    continue;
                state[key].bytes = stateText (c.document);
                check (session.plugin.restore (state), std::string (c.what) + ": restored");
                session.plugin.run();
            }

            if (! session.openSettled (c.what))
                continue;

            session.editor->idle (10);
            const auto [width, height] = session.editor->size();
            check (width == c.width && std::abs (height - c.height) <= 1,
                   std::string (c.what) + ": the editor opens at " + std::to_string (c.width) + " x " + std::to_string (c.height)
                       + " (" + std::to_string (width) + " x " + std::to_string (height) + ")");
        }

        sizeFile.deleteFile();
    }
}

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s <LV2 bundle folder>\n", argv[0]);
        return 2;
    }

    // Instances and editors keep per-user files under HOME: give them a folder of their own.
    char workTemplate[] = "/tmp/kt40-lv2-editor-XXXXXX";
    const auto* work = mkdtemp (workTemplate);
    if (work == nullptr)
        return 2;

    const juce::File workDir (work);
    setenv ("HOME", work, 1);

    // As the toolkits of real hosts do: threads may share Xlib, and an X error
    // is not fatal. JUCE installs its own handler only in applications, so its
    // windows inside a plug-in rely on the host's (on a display without a
    // window manager they ask for properties whose atoms do not exist).
    XInitThreads();
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
    auto* display = XOpenDisplay (nullptr);
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;

    if (check (display != nullptr, "a display to open the editor on")
        && check (XTestQueryExtension (display, &eventBase, &errorBase, &major, &minor), "the display fakes pointer events"))
    {
        // Only this build's bundle: no installed copy can stand in for it.
        Host host;
        host.display = display;
        host.world = lilv_world_new();
        const auto bundle = juce::File (juce::String (argv[1])).getFullPathName() + "/";
        auto* bundleUri = lilv_new_file_uri (host.world, nullptr, bundle.toRawUTF8());
        auto* uri = lilv_new_uri (host.world, pluginUri);
        lilv_world_load_bundle (host.world, bundleUri);
        host.plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (host.world), uri);

        if (check (host.plugin != nullptr, "the bundle holds the plug-in"))
        {
            checkOpening (host);
            checkRestores (host);
            checkHostChanges (host);
            checkPointer (host);
            checkPresetNames (host);
            checkStoredSizes (host, workDir);
        }

        lilv_node_free (uri);
        lilv_node_free (bundleUri);
        lilv_world_free (host.world);
    }

    if (display != nullptr)
        XCloseDisplay (display);

    workDir.deleteRecursively();
    std::printf ("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}

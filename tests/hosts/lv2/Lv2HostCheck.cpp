// A minimal lilv host that offers the plug-in nothing but urid:map, as the
// plainest LV2 hosts do, and checks what such a host sees of it: identity,
// parameters with their ranges and units, ports, latency, values from the
// start, runs of any length, the rendered demo, a state round trip and rates far
// above the usual ones.
//
// Usage: kt40-lv2-host <LV2 bundle folder> <kt40-render>

#include "tools/DemoSignal.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <lilv/lilv.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/midi/midi.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/units/units.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <numeric>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{
    constexpr auto pluginUri = "https://quillonaudio.com/plugins/kt40-compressor";
    constexpr auto lv2Ns = "http://lv2plug.in/ns/lv2core#";
    constexpr auto rdfsLabel = "http://www.w3.org/2000/01/rdf-schema#label";
    constexpr auto rdfsRange = "http://www.w3.org/2000/01/rdf-schema#range";

    int passed = 0, failed = 0;

    bool check (bool ok, const std::string& what)
    {
        ++(ok ? passed : failed);
        if (! ok)
            std::printf ("FAIL: %s\n", what.c_str());
        return ok;
    }

    /** The only feature this host offers. */
    struct UridMap
    {
        LV2_URID map (const char* uri)
        {
            const std::lock_guard<std::mutex> lock (mutex);
            return ids.emplace (uri, (LV2_URID) ids.size() + 1).first->second;
        }

        LV2_URID_Map feature { this, [] (LV2_URID_Map_Handle h, const char* uri) { return static_cast<UridMap*> (h)->map (uri); } };

    private:
        std::mutex mutex;
        std::map<std::string, LV2_URID> ids;
    };

    struct ParameterRow
    {
        const char* id;
        const char* label;
        float minimum, maximum, defaultValue;
        const char* unit; // nullptr: a toggle
    };

    // As the editor shows them: decibels (the threshold 0 down to -24), percent, toggles.
    const ParameterRow parameterTable[] {
        { "input", "Input Gain", -24.0f, 24.0f, 0.0f, LV2_UNITS__db },
        { "limit", "Mode", 0.0f, 1.0f, 0.0f, nullptr },
        { "distort", "Total Harmonic Distortion", 0.0f, 100.0f, 0.0f, LV2_UNITS__pc },
        { "makeup", "Make up Gain", 0.0f, 24.0f, 0.0f, LV2_UNITS__db },
        { "thresh", "Threshold", -24.0f, 0.0f, 0.0f, LV2_UNITS__db },
        { "bypass", "Bypass", 0.0f, 1.0f, 0.0f, nullptr },
        { "spare1", "Not used", 0.0f, 100.0f, 0.0f, LV2_UNITS__pc },
        { "spare2", "Not used", 0.0f, 100.0f, 0.0f, LV2_UNITS__pc },
        { "spare3", "Not used", 0.0f, 100.0f, 100.0f, LV2_UNITS__pc },
    };

    std::string parameterUri (const char* id) { return std::string (pluginUri) + ":" + id; }

    struct Host
    {
        Host() = default;
        Host (const Host&) = delete;

        ~Host()
        {
            for (auto* n : nodes)
                lilv_node_free (n);
            lilv_world_free (world);
        }

        const LilvNode* uri (const std::string& text) { return keep (lilv_new_uri (world, text.c_str())); }
        const LilvNode* string (const std::string& text) { return keep (lilv_new_string (world, text.c_str())); }
        const LilvNode* get (const LilvNode* subject, const std::string& predicate)
        {
            return keep (lilv_world_get (world, subject, uri (predicate), nullptr));
        }

        uint32_t portIndex (const char* symbol)
        {
            const auto* port = lilv_plugin_get_port_by_symbol (plugin, string (symbol));
            return port != nullptr ? lilv_port_get_index (plugin, port) : UINT32_MAX;
        }

        LilvWorld* world = lilv_world_new();
        UridMap urids;
        const LilvPlugin* plugin = nullptr;

    private:
        const LilvNode* keep (LilvNode* n)
        {
            if (n != nullptr)
                nodes.push_back (n);
            return n;
        }

        std::vector<LilvNode*> nodes;
    };

    /** One instance, its audio processed in place in the caller's buffers. */
    struct Instance
    {
        Instance (Host& h, double rate) : host (h)
        {
            const LV2_Feature mapFeature { LV2_URID__map, &host.urids.feature };
            const LV2_Feature* features[] { &mapFeature, nullptr };
            instance = lilv_plugin_instantiate (host.plugin, rate, features);

            if (instance == nullptr)
                return;

            audioIn[0] = host.portIndex ("audio_in_1");
            audioIn[1] = host.portIndex ("audio_in_2");
            audioOut[0] = host.portIndex ("audio_out_1");
            audioOut[1] = host.portIndex ("audio_out_2");
            lilv_instance_connect_port (instance, host.portIndex ("in"), control.data());
            lilv_instance_connect_port (instance, host.portIndex ("out"), notify.data());
            lilv_instance_connect_port (instance, lilv_plugin_get_latency_port_index (host.plugin), &latency);
            lv2_atom_forge_init (&forge, &host.urids.feature);
            clearControl();
            lilv_instance_activate (instance);
        }

        ~Instance()
        {
            if (instance != nullptr)
            {
                lilv_instance_deactivate (instance);
                lilv_instance_free (instance);
            }
        }

        void clearControl()
        {
            auto* seq = reinterpret_cast<LV2_Atom_Sequence*> (control.data());
            seq->atom.type = host.urids.map (LV2_ATOM__Sequence);
            seq->atom.size = sizeof (LV2_Atom_Sequence_Body);
            seq->body.unit = 0;
            seq->body.pad = 0;
        }

        /** Makes a patch:Set, in the unit the host was told, the next run's only event. */
        void setParameter (const char* id, float value)
        {
            lv2_atom_forge_set_buffer (&forge, reinterpret_cast<uint8_t*> (control.data()), control.size() * sizeof (uint64_t));
            LV2_Atom_Forge_Frame sequence, object;
            lv2_atom_forge_sequence_head (&forge, &sequence, 0);
            lv2_atom_forge_frame_time (&forge, 0);
            lv2_atom_forge_object (&forge, &object, 0, host.urids.map (LV2_PATCH__Set));
            lv2_atom_forge_key (&forge, host.urids.map (LV2_PATCH__property));
            lv2_atom_forge_urid (&forge, host.urids.map (parameterUri (id).c_str()));
            lv2_atom_forge_key (&forge, host.urids.map (LV2_PATCH__value));
            lv2_atom_forge_float (&forge, value);
            lv2_atom_forge_pop (&forge, &object);
            lv2_atom_forge_pop (&forge, &sequence);
        }

        void run (float* const* channels, uint32_t n)
        {
            for (int ch = 0; ch < 2; ++ch)
            {
                lilv_instance_connect_port (instance, audioIn[ch], channels[ch]);
                lilv_instance_connect_port (instance, audioOut[ch], channels[ch]);
            }

            auto* seq = reinterpret_cast<LV2_Atom_Sequence*> (notify.data());
            seq->atom.type = 0;
            seq->atom.size = (uint32_t) (notify.size() * sizeof (uint64_t) - sizeof (LV2_Atom));
            lilv_instance_run (instance, n);
            clearControl();
            readNotify();
        }

        void runSilence (uint32_t n)
        {
            std::vector<float> left (n), right (n);
            float* channels[] { left.data(), right.data() };
            run (channels, n);
        }

        /** The parameter values the last run reported, by identifier. */
        std::map<std::string, float> reported;

        void readNotify()
        {
            reported.clear();
            const auto* seq = reinterpret_cast<const LV2_Atom_Sequence*> (notify.data());

            LV2_ATOM_SEQUENCE_FOREACH (seq, event)
            {
                const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);
                if (object->atom.type != host.urids.map (LV2_ATOM__Object) || object->body.otype != host.urids.map (LV2_PATCH__Set))
                    continue;

                const LV2_Atom* property = nullptr;
                const LV2_Atom* value = nullptr;
                lv2_atom_object_get (object, host.urids.map (LV2_PATCH__property), &property,
                                     host.urids.map (LV2_PATCH__value), &value, 0);

                if (property == nullptr || value == nullptr)
                    continue;

                // Every value comes as a float, toggles too (Ardour reads no other type).
                for (const auto& row : parameterTable)
                    if (reinterpret_cast<const LV2_Atom_URID*> (property)->body == host.urids.map (parameterUri (row.id).c_str()))
                        reported[row.id] = value->type == host.urids.map (LV2_ATOM__Float)
                                               ? reinterpret_cast<const LV2_Atom_Float*> (value)->body : -999.0f;
            }
        }

        Host& host;
        LilvInstance* instance = nullptr;
        uint32_t audioIn[2] {}, audioOut[2] {};
        std::vector<uint64_t> control = std::vector<uint64_t> (4096);
        std::vector<uint64_t> notify = std::vector<uint64_t> (4096);
        float latency = -1.0f;
        LV2_Atom_Forge forge {};
    };

    /** The bytes of the plug-in's state, saved through its state interface. */
    std::string savedDocument (const Instance& instance)
    {
        juce::String text;
        const auto* state = static_cast<const LV2_State_Interface*> (
            lilv_instance_get_extension_data (instance.instance, LV2_STATE__interface));
        state->save (lilv_instance_get_handle (instance.instance),
                     [] (LV2_State_Handle h, uint32_t, const void* value, size_t size, uint32_t, uint32_t)
                     {
                         *static_cast<juce::String*> (h) = juce::String::fromUTF8 (static_cast<const char*> (value), (int) size);
                         return LV2_STATE_SUCCESS;
                     },
                     &text, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, nullptr);

        juce::MemoryBlock block;
        block.fromBase64Encoding (text);
        return { static_cast<const char*> (block.getData()), block.getSize() };
    }

    /** Restores a state string as a host would hand it back; the plug-in's status. */
    LV2_State_Status restoreText (Instance& instance, const std::string& text)
    {
        struct Source
        {
            const std::string& text;
            LV2_URID key, stringType;
        } source { text, instance.host.urids.map ((std::string (pluginUri) + ":StateString").c_str()),
                   instance.host.urids.map (LV2_ATOM__String) };

        const auto* state = static_cast<const LV2_State_Interface*> (
            lilv_instance_get_extension_data (instance.instance, LV2_STATE__interface));
        return state->restore (lilv_instance_get_handle (instance.instance),
                               [] (LV2_State_Handle h, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags) -> const void*
                               {
                                   const auto& s = *static_cast<const Source*> (h);
                                   if (key != s.key)
                                       return nullptr;
                                   *size = s.text.size() + 1;
                                   *type = s.stringType;
                                   *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
                                   return s.text.c_str();
                               },
                               &source, 0, nullptr);
    }

    /** JUCE's size-prefixed base-64, as its client stores a state. */
    std::string base64Of (const std::string& bytes)
    {
        return juce::MemoryBlock (bytes.data(), bytes.size()).toBase64Encoding().toStdString();
    }

    std::string blobOf (const std::string& document)
    {
        std::string blob ("VC2!");
        const auto length = (uint32_t) document.size();
        for (int i = 0; i < 4; ++i)
            blob.push_back ((char) (length >> (8 * i)));
        return blob + document + '\0';
    }

    float numberOf (const LilvNode* n) { return n != nullptr ? lilv_node_as_float (n) : -999.0f; }

    void checkDescription (Host& host)
    {
        const auto* plugin = host.plugin;
        const auto text = [] (LilvNode* n) { std::string s = n != nullptr ? lilv_node_as_string (n) : ""; lilv_node_free (n); return s; };

        check (text (lilv_plugin_get_name (plugin)) == "Quillon KT-40 Compressor", "full name");
        check (text (lilv_plugin_get_author_name (plugin)) == "Quillon Audio", "maker");
        check (text (lilv_plugin_get_author_homepage (plugin)) == "https://quillonaudio.com", "maker's homepage");

        auto* required = lilv_plugin_get_required_features (plugin);
        check (lilv_nodes_size (required) == 1 && lilv_nodes_contains (required, host.uri (LV2_URID__map)),
               "urid:map is the only required feature");
        lilv_nodes_free (required);

        // The host's parameter list: exactly these nine, each with its label, range and unit.
        std::set<std::string> writable, expected;
        auto* nodes = lilv_world_find_nodes (host.world, lilv_plugin_get_uri (plugin), host.uri (LV2_PATCH__writable), nullptr);
        LILV_FOREACH (nodes, i, nodes)
            writable.insert (lilv_node_as_uri (lilv_nodes_get (nodes, i)));
        lilv_nodes_free (nodes);

        for (const auto& row : parameterTable)
        {
            expected.insert (parameterUri (row.id));
            const auto* p = host.uri (parameterUri (row.id));
            const auto* label = host.get (p, rdfsLabel);
            const auto name = std::string ("parameter ") + row.id;

            check (label != nullptr && std::string (lilv_node_as_string (label)) == row.label, name + ": label");
            check (numberOf (host.get (p, std::string (lv2Ns) + "minimum")) == row.minimum
                       && numberOf (host.get (p, std::string (lv2Ns) + "maximum")) == row.maximum
                       && numberOf (host.get (p, std::string (lv2Ns) + "default")) == row.defaultValue,
                   name + ": range and default");

            const auto* type = host.get (p, rdfsRange);
            if (row.unit != nullptr)
                check (lilv_world_ask (host.world, p, host.uri (LV2_UNITS__unit), host.uri (row.unit))
                           && type != nullptr && std::string (lilv_node_as_uri (type)) == LV2_ATOM__Float,
                       name + ": a number with its unit");
            else
                check (type != nullptr && std::string (lilv_node_as_uri (type)) == LV2_ATOM__Bool, name + ": a toggle");
        }

        check (writable == expected, "exactly the nine parameters are writable");

        // Stereo in, stereo out, no MIDI anywhere.
        const auto count = [&] (const char* kind, const char* direction)
        {
            return lilv_plugin_get_num_ports_of_class (plugin, host.uri (std::string (lv2Ns) + kind),
                                                       host.uri (std::string (lv2Ns) + direction), nullptr);
        };
        check (count ("AudioPort", "InputPort") == 2 && count ("AudioPort", "OutputPort") == 2, "two audio inputs, two outputs");

        bool midi = false;
        for (uint32_t i = 0; i < lilv_plugin_get_num_ports (plugin); ++i)
            midi = midi || lilv_port_supports_event (plugin, lilv_plugin_get_port_by_index (plugin, i), host.uri (LV2_MIDI__MidiEvent));
        check (! midi, "no port carries MIDI");
    }

    juce::AudioBuffer<float> readWav (const juce::File& file)
    {
        juce::AudioBuffer<float> result;
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));

        if (reader != nullptr)
        {
            result.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
            reader->read (&result, 0, result.getNumSamples(), 0, true, true);
        }

        return result;
    }

    /** The demo through the plug-in as the renderer runs it: `block` frames a run over
        the signal and `latency` frames of silence, the first `latency` frames dropped. */
    juce::AudioBuffer<float> renderThroughPlugin (Host& host, const juce::AudioBuffer<float>& demo, int block, double rate = 48000.0)
    {
        Instance instance (host, rate);
        instance.runSilence (0);
        const auto latency = (int) instance.latency;
        const auto length = demo.getNumSamples();

        juce::AudioBuffer<float> all (2, length + latency);
        all.clear();
        for (int ch = 0; ch < 2; ++ch)
            all.copyFrom (ch, 0, demo, ch, 0, length);

        const juce::ScopedNoDenormals noDenormals;

        for (int pos = 0; pos < all.getNumSamples(); pos += block)
        {
            float* channels[] { all.getWritePointer (0, pos), all.getWritePointer (1, pos) };
            instance.run (channels, (uint32_t) std::min (block, all.getNumSamples() - pos));
        }

        juce::AudioBuffer<float> result (2, length);
        for (int ch = 0; ch < 2; ++ch)
            result.copyFrom (ch, 0, all, ch, latency, length);
        return result;
    }

    bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
            return false;

        for (int ch = 0; ch < a.getNumChannels(); ++ch)
            if (! std::equal (a.getReadPointer (ch), a.getReadPointer (ch) + a.getNumSamples(), b.getReadPointer (ch)))
                return false;

        return true;
    }

    bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& signal, double rate)
    {
        file.deleteFile();
        auto stream = file.createOutputStream();
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (stream != nullptr ? wav.createWriterFor (stream.get(), rate, 2, 32, {}, 0) : nullptr);
        if (writer == nullptr)
            return false;
        stream.release();
        return writer->writeFromAudioSampleBuffer (signal, 0, signal.getNumSamples());
    }

    /** A steady sine and the demo at rates far above 192 kHz, through the renderer (from a
        WAV file) and through the plug-in instantiated at that rate: the same samples, all
        finite, with no offset and the sine at its level. */
    void checkHighRates (Host& host, const juce::File& workDir, const juce::String& renderer)
    {
        const auto seconds = 3.0;

        for (const auto rate : { 352800.0, 384000.0, 400000.0, 500000.0, 768000.0 })
        {
            const auto n = (int) (rate * seconds);
            const auto sine = [&]
            {
                juce::AudioBuffer<float> b (2, n);
                for (int i = 0; i < n; ++i)
                    for (int ch = 0; ch < 2; ++ch)
                        b.setSample (ch, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 1000.0 * i / rate));
                return b;
            }();
            const auto demo = makeDemoSignal (rate, seconds);

            for (const auto* signal : { &sine, &demo })
            {
                const auto where = std::string (signal == &sine ? "a sine" : "the demo") + " at " + std::to_string ((int) rate) + " Hz";
                const auto in = workDir.getChildFile ("high-rate-in.wav"), out = workDir.getChildFile ("high-rate-out.wav");
                if (! check (writeWav (in, *signal, rate), "wrote " + where))
                    continue;

                const auto command = renderer.quoted() + " " + in.getFullPathName().quoted() + " " + out.getFullPathName().quoted() + " > /dev/null";
                check (std::system (command.toRawUTF8()) == 0, "the renderer takes " + where);
                const auto rendered = readWav (out);
                const auto hosted = renderThroughPlugin (host, *signal, 512, rate);
                check (identical (rendered, hosted), "renderer and plug-in give the same samples for " + where);

                // The last second: finite, no offset; the sine passes unchanged.
                const auto tail = (int) rate;
                bool finite = true;
                double offset = 0.0;
                for (int ch = 0; ch < 2; ++ch)
                {
                    const auto* data = hosted.getReadPointer (ch);
                    finite = finite && std::all_of (data, data + n, [] (float x) { return std::isfinite (x); });
                    offset = std::max (offset, std::abs (std::accumulate (data + n - tail, data + n, 0.0) / tail));
                }
                check (finite, "finite output for " + where);
                // A second of the music itself averages about 1e-4.
                check (offset < (signal == &sine ? 1.0e-4 : 1.0e-3), "no offset for " + where + " (" + std::to_string (offset) + ")");
                if (signal == &sine)
                    check (std::abs (hosted.getRMSLevel (0, n - tail, tail) / sine.getRMSLevel (0, n - tail, tail) - 1.0f) < 0.005f,
                           "the sine keeps its level at " + std::to_string ((int) rate) + " Hz");
            }
        }
    }
}

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf (stderr, "usage: %s <LV2 bundle folder> <kt40-render>\n", argv[0]);
        return 2;
    }

    // Instances keep per-user folders under HOME: give them a folder of their own.
    char workTemplate[] = "/tmp/kt40-lv2-host-XXXXXX";
    const auto* work = mkdtemp (workTemplate);
    if (work == nullptr)
        return 2;

    const juce::File workDir (work);
    workDir.getChildFile ("home").createDirectory();
    setenv ("HOME", workDir.getChildFile ("home").getFullPathName().toRawUTF8(), 1);

    {
        Host host;
        const auto bundle = juce::File (juce::String (argv[1])).getFullPathName() + "/";
        auto* bundleUri = lilv_new_file_uri (host.world, nullptr, bundle.toRawUTF8());
        lilv_world_load_bundle (host.world, bundleUri);
        lilv_node_free (bundleUri);
        host.plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (host.world), host.uri (pluginUri));

        if (check (host.plugin != nullptr, "the bundle holds the plug-in"))
        {
            checkDescription (host);

            // Latency at two rates, in a host that offers only urid:map.
            for (const auto& [rate, expected] : { std::pair { 48000.0, 479.0f }, std::pair { 96000.0, 959.0f } })
            {
                Instance instance (host, rate);
                if (check (instance.instance != nullptr, "instantiates with urid:map alone"))
                {
                    instance.runSilence (1);
                    check (instance.latency == expected, "latency " + std::to_string (expected) + " at " + std::to_string (rate));
                }
            }

            // Values from the start, then a change that survives a state round trip.
            {
                Instance first (host, 48000.0);
                first.runSilence (64);
                bool defaults = first.reported.size() == std::size (parameterTable);
                for (const auto& row : parameterTable)
                    defaults = defaults && first.reported[row.id] == row.defaultValue;
                check (defaults, "the first run reports all nine values in the host's units");

                first.setParameter ("thresh", -6.0f);
                first.runSilence (64);
                first.setParameter ("input", 6.0f);
                first.runSilence (64);

                // The threshold shown as -6 dB is the real value -18, stored normalised.
                const auto document = savedDocument (first);
                check (document.find ("thresh=\"0.25\"") != std::string::npos && document.find ("input=\"0.625\"") != std::string::npos,
                       "values set in dB reach the state document normalised");

                auto* state = lilv_state_new_from_instance (host.plugin, first.instance, &host.urids.feature,
                                                            nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                            LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, nullptr);
                if (check (state != nullptr, "state saved through lilv"))
                {
                    Instance second (host, 48000.0);
                    second.runSilence (64);
                    lilv_state_restore (state, second.instance, nullptr, nullptr, 0, nullptr);
                    second.runSilence (64);
                    check (second.reported["input"] == 6.0f && second.reported["thresh"] == -6.0f
                               && second.reported.size() == std::size (parameterTable),
                           "a restored state reports its values: Input Gain +6 dB, Threshold -6 dB");
                    lilv_state_free (state);

                    // The description's program preset: loading it selects the program
                    // (which changes nothing here) and still reports every value.
                    auto* preset = lilv_state_new_from_world (host.world, &host.urids.feature,
                                                              host.uri (std::string (pluginUri) + ":preset1"));
                    if (check (preset != nullptr, "the Init preset is described"))
                    {
                        lilv_state_restore (preset, second.instance, nullptr, nullptr, 0, nullptr);
                        second.runSilence (64);
                        check (second.reported.size() == std::size (parameterTable) && second.reported["input"] == 6.0f,
                               "a preset load reports all nine values");
                        lilv_state_free (preset);
                    }
                }
            }

            // Damaged state strings are refused and the state stays; a NaN or
            // infinite value from the host is ignored and the value in force is reported.
            {
                Instance instance (host, 48000.0);
                instance.setParameter ("thresh", -6.0f);
                instance.runSilence (64);
                const auto before = savedDocument (instance);
                const auto deep = "<PluginState thresh=\"1.0\">" + juce::String::repeatedString ("<a>", 40000).toStdString()
                                + juce::String::repeatedString ("</a>", 40000).toStdString() + "</PluginState>";

                const struct { const char* what; std::string text; bool refused; } cases[] = {
                    { "negative size",        "-5.AAAA",                                          true },
                    { "huge size",            "2000000000.AAAA",                                  true },
                    { "no size",              "AAAA",                                             true },
                    { "data shorter than its size", "100.AAAA",                                   true },
                    { "not ASCII",            "4.\xc3\xa9\xc3\xa9\xc3\xa9",                         true },
                    { "empty",                "",                                                 true },
                    { "blob nested 40,000 levels", base64Of (blobOf (deep)),                      false },
                    { "not a blob",           base64Of ("hello"),                                 false },
                };

                for (const auto& c : cases)
                {
                    const auto status = restoreText (instance, c.text);
                    instance.runSilence (64);
                    check ((status != LV2_STATE_SUCCESS) == c.refused, std::string (c.what) + ": restore status");
                    check (savedDocument (instance) == before, std::string (c.what) + ": the previous state stays");
                }

                for (const auto bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                        -std::numeric_limits<float>::infinity() })
                {
                    instance.setParameter ("thresh", bad);
                    instance.runSilence (64);
                    check (instance.reported.count ("thresh") == 1 && instance.reported["thresh"] == -6.0f,
                           "a threshold of " + std::to_string (bad) + " is ignored; the host hears -6 dB");
                    check (savedDocument (instance) == before, "a threshold of " + std::to_string (bad) + " changes no state");
                }
            }

            // The user's Init preset as a FIFO or nested too deep: instances still come up.
            {
                const auto presets = workDir.getChildFile ("home/.config/Quillon Audio/KT40Compressor/Presets");
                const auto init = presets.getChildFile ("Init.kt40comp");
                presets.createDirectory();

                check (::mkfifo (init.getFullPathName().toRawUTF8(), 0600) == 0, "a FIFO as the Init preset");
                check (Instance (host, 48000.0).instance != nullptr, "instantiates beside a FIFO as the Init preset");
                init.deleteFile();

                init.replaceWithText ("<PluginState>" + juce::String::repeatedString ("<a>", 40000)
                                      + juce::String::repeatedString ("</a>", 40000) + "</PluginState>");
                check (Instance (host, 48000.0).instance != nullptr, "instantiates beside an Init preset nested 40,000 levels");
                init.deleteFile();
            }

            // The demo, rendered by the renderer and by the plug-in in this host.
            const auto demo = makeDemoSignal (48000.0, 20.0);
            for (const auto block : { 512, 4096 })
            {
                const auto wav = workDir.getChildFile ("render-" + juce::String (block) + ".wav");
                const auto command = juce::String (argv[2]).quoted() + " --demo --block " + juce::String (block)
                                   + " " + wav.getFullPathName().quoted() + " > /dev/null";
                check (std::system (command.toRawUTF8()) == 0, "the renderer ran");
                const auto expected = readWav (wav);
                check (identical (renderThroughPlugin (host, demo, block), expected),
                       "the demo matches the renderer sample for sample, block " + std::to_string (block));

                // One run of the whole signal: split into maximum blocks, which are 4096 frames.
                if (block == 4096)
                    check (identical (renderThroughPlugin (host, demo, demo.getNumSamples() + 4096), expected),
                           "one run far longer than the maximum block matches too");
            }

            // Odd run lengths give what 512-frame runs give.
            {
                const auto length = 48000;
                juce::AudioBuffer<float> odd (2, length), even (2, length);
                for (int ch = 0; ch < 2; ++ch)
                {
                    odd.copyFrom (ch, 0, demo, ch, 0, length);
                    even.copyFrom (ch, 0, demo, ch, 0, length);
                }

                Instance a (host, 48000.0), b (host, 48000.0);
                const juce::ScopedNoDenormals noDenormals;
                const int lengths[] { 1, 3, 4097, 333, 10007, 8193 };
                for (int pos = 0, i = 0; pos < length; ++i)
                {
                    const auto n = std::min (lengths[(size_t) i % std::size (lengths)], length - pos);
                    float* channels[] { odd.getWritePointer (0, pos), odd.getWritePointer (1, pos) };
                    a.run (channels, (uint32_t) n);
                    pos += n;
                }
                for (int pos = 0; pos < length; pos += 512)
                {
                    float* channels[] { even.getWritePointer (0, pos), even.getWritePointer (1, pos) };
                    b.run (channels, (uint32_t) std::min (512, length - pos));
                }
                check (identical (odd, even), "runs of 1, 3, 333, 4097, 8193 and 10007 frames match 512-frame runs");
            }

            checkHighRates (host, workDir, argv[2]);
        }
    }

    workDir.deleteRecursively();
    std::printf ("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}

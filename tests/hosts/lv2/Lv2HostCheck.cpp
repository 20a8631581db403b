// A minimal lilv host that offers the plug-in nothing but urid:map, as the
// plainest LV2 hosts do (and at times nothing at all, or no atom ports, as
// lv2apply), and checks what such a host sees of it: identity,
// parameter ports with their ranges and units, latency, port changes and when
// they apply, states and presets beside the ports, runs of any length, the
// rendered demo, state round trips and rates far above the usual ones.
//
// Usage: kt40-lv2-host <LV2 bundle folder> <kt40-render> <state string saved before the ports>

#include "tools/DemoSignal.h"
#include "../WavFiles.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "Lv2TestHost.h"

#include <lilv/lilv.h>
#include <lv2/atom/util.h>
#include <lv2/midi/midi.h>
#include <lv2/patch/patch.h>
#include <lv2/port-props/port-props.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>
#include <lv2/units/units.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <cstdlib>
#include <cstring>
#include <functional>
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
    using testing_support::check;
    using testing_support::failed;
    using testing_support::passed;
    using testing_support::UridMap;
    using testing_support::readWav;
    using testing_support::writeWav;

    constexpr auto pluginUri = "https://quillonaudio.com/plugins/kt40-compressor";
    constexpr auto lv2Ns = "http://lv2plug.in/ns/lv2core#";
    constexpr auto rdfsLabel = "http://www.w3.org/2000/01/rdf-schema#label";

    struct PortRow
    {
        const char* symbol;
        const char* name;
        float minimum, maximum, defaultValue;
        const char* unit; // nullptr: a toggle with the scale points below
        const char* offText;
        const char* onText;
        bool notOnGui;    // reserved: generic views leave it out
    };

    // The parameter ports in index order after JUCE's nine, as the editor shows
    // them: decibels (the threshold 0 down to -24), percent, toggles.
    constexpr uint32_t firstParameterPort = 9;
    const PortRow portTable[] {
        { "input", "Input Gain", -24.0f, 24.0f, 0.0f, LV2_UNITS__db, nullptr, nullptr, false },
        { "limit", "Mode", 0.0f, 1.0f, 0.0f, nullptr, "Compress", "Limit", false },
        { "distort", "Total Harmonic Distortion", 0.0f, 100.0f, 0.0f, LV2_UNITS__pc, nullptr, nullptr, false },
        { "makeup", "Make up Gain", 0.0f, 24.0f, 0.0f, LV2_UNITS__db, nullptr, nullptr, false },
        { "thresh", "Threshold", -24.0f, 0.0f, 0.0f, LV2_UNITS__db, nullptr, nullptr, false },
        { "bypass", "Bypass", 0.0f, 1.0f, 0.0f, nullptr, "Off", "On", false },
        { "spare1", "Not used", 0.0f, 100.0f, 0.0f, LV2_UNITS__pc, nullptr, nullptr, true },
        { "spare2", "Not used", 0.0f, 100.0f, 0.0f, LV2_UNITS__pc, nullptr, nullptr, true },
        { "spare3", "Not used", 0.0f, 100.0f, 100.0f, LV2_UNITS__pc, nullptr, nullptr, true },
    };
    constexpr auto numParameterPorts = std::size (portTable);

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

        /** The default the description gives a port, as a host starts it. */
        float portDefault (const char* symbol)
        {
            LilvNode* value = nullptr;
            if (const auto* port = lilv_plugin_get_port_by_symbol (plugin, string (symbol)))
                lilv_port_get_range (plugin, port, &value, nullptr, nullptr);
            const auto result = value != nullptr ? lilv_node_as_float (value) : -999.0f;
            lilv_node_free (value);
            return result;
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

    /** One instance, its audio processed in place in the caller's buffers and
        its parameter ports starting at the description's defaults. */
    struct Instance
    {
        /** Without the map, the host offers no feature at all, as lv2apply does. */
        Instance (Host& h, double rate, bool offerMap = true) : host (h)
        {
            const LV2_Feature mapFeature { LV2_URID__map, &host.urids.feature };
            const LV2_Feature* features[] { offerMap ? &mapFeature : nullptr, nullptr };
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

            for (size_t i = 0; i < numParameterPorts; ++i)
            {
                ports[i] = host.portDefault (portTable[i].symbol);
                if (const auto index = host.portIndex (portTable[i].symbol); index != UINT32_MAX)
                    lilv_instance_connect_port (instance, index, &ports[i]);
            }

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

        /** The buffer of a parameter port, by symbol; nullptr for any other symbol. */
        float* port (const char* symbol)
        {
            for (size_t i = 0; i < numParameterPorts; ++i)
                if (std::strcmp (portTable[i].symbol, symbol) == 0)
                    return &ports[i];
            return nullptr;
        }

        void setPort (const char* symbol, float value) { *port (symbol) = value; }

        void disconnectParameterPorts()
        {
            for (const auto& row : portTable)
                if (const auto index = host.portIndex (row.symbol); index != UINT32_MAX)
                    lilv_instance_connect_port (instance, index, nullptr);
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

        /** Whether any run so far sent the host a patch:Set. */
        bool sentPatchSet = false;

        void readNotify()
        {
            const auto* seq = reinterpret_cast<const LV2_Atom_Sequence*> (notify.data());

            LV2_ATOM_SEQUENCE_FOREACH (seq, event)
            {
                const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);
                sentPatchSet = sentPatchSet || (object->atom.type == host.urids.map (LV2_ATOM__Object)
                                                && object->body.otype == host.urids.map (LV2_PATCH__Set));
            }
        }

        Host& host;
        LilvInstance* instance = nullptr;
        uint32_t audioIn[2] {}, audioOut[2] {};
        std::vector<uint64_t> control = std::vector<uint64_t> (4096);
        std::vector<uint64_t> notify = std::vector<uint64_t> (4096);
        float latency = -1.0f;
        float ports[numParameterPorts] {};
    };

    /** lilv's port callbacks, as a host saves and restores port values with a state. */
    const void* getPortValue (const char* symbol, void* user, uint32_t* size, uint32_t* type)
    {
        auto& instance = *static_cast<Instance*> (user);
        *size = sizeof (float);
        *type = instance.host.urids.map (LV2_ATOM__Float);
        return instance.port (symbol);
    }

    void setPortValue (const char* symbol, void* user, const void* value, uint32_t size, uint32_t type)
    {
        auto& instance = *static_cast<Instance*> (user);
        auto* port = instance.port (symbol);
        auto& urids = instance.host.urids;

        if (port == nullptr)
            return;

        if (type == urids.map (LV2_ATOM__Float) && size == sizeof (float))
            *port = *static_cast<const float*> (value);
        else if (type == urids.map (LV2_ATOM__Double) && size == sizeof (double))
            *port = (float) *static_cast<const double*> (value);
        else if (type == urids.map (LV2_ATOM__Int) && size == sizeof (int32_t))
            *port = (float) *static_cast<const int32_t*> (value);
        else
            *port = -999.0f;
    }

    /** Restores a preset of the bundle with its port values, as a host's preset menu does. */
    bool loadPreset (Instance& instance, const LilvNode* preset)
    {
        auto* state = lilv_state_new_from_world (instance.host.world, &instance.host.urids.feature, preset);
        if (state == nullptr)
            return false;

        lilv_state_restore (state, instance.instance, setPortValue, &instance, 0, nullptr);
        lilv_state_free (state);
        return true;
    }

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

    /** Whether the saved state holds these normalised parameter values. */
    bool savedValuesAre (const Instance& instance, std::initializer_list<std::pair<const char*, float>> values)
    {
        const auto blob = savedDocument (instance);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.data(), (int) blob.size());
        return xml != nullptr && std::all_of (values.begin(), values.end(), [&] (const auto& v)
                                              { return (float) xml->getDoubleAttribute (v.first, -999.0) == v.second; });
    }

    juce::String savedPresetName (const Instance& instance)
    {
        const auto blob = savedDocument (instance);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.data(), (int) blob.size());
        return xml != nullptr ? xml->getStringAttribute ("preset") : juce::String();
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

    const char* const factoryPresets[] { "Limiter", "Saturated Compression", "Vocal Compression" };

    /** The bundle's presets for the plug-in, by label, as a host's preset menu lists them. */
    std::map<std::string, const LilvNode*> presetsByLabel (Host& host)
    {
        std::map<std::string, const LilvNode*> result;
        auto* related = lilv_plugin_get_related (host.plugin, host.uri (LV2_PRESETS__Preset));

        LILV_FOREACH (nodes, i, related)
        {
            const auto* preset = host.uri (lilv_node_as_uri (lilv_nodes_get (related, i)));
            lilv_world_load_resource (host.world, preset);
            if (const auto* label = host.get (preset, rdfsLabel))
                result[lilv_node_as_string (label)] = preset;
        }

        lilv_nodes_free (related);
        return result;
    }

    float numberOf (const LilvNode* n) { return n != nullptr ? lilv_node_as_float (n) : -999.0f; }

    void checkDescription (Host& host)
    {
        const auto* plugin = host.plugin;
        const auto text = [] (LilvNode* n) { std::string s = n != nullptr ? lilv_node_as_string (n) : ""; lilv_node_free (n); return s; };

        check (text (lilv_plugin_get_name (plugin)) == "Quillon KT-40 Compressor", "full name");
        check (text (lilv_plugin_get_author_name (plugin)) == "Quillon Audio", "maker");
        check (text (lilv_plugin_get_author_homepage (plugin)) == "https://quillonaudio.com", "maker's homepage");

        // Hosts' compressor filters find it (lv2info, with lv2core's classes, in lv2_host_test.sh).
        check (lilv_world_ask (host.world, lilv_plugin_get_uri (plugin), host.uri (LILV_NS_RDF "type"), host.uri (LV2_CORE__CompressorPlugin)),
               "typed as a compressor");

        // Hosts without a URID map (lv2apply offers no feature at all) load it too.
        auto* required = lilv_plugin_get_required_features (plugin);
        auto* optional = lilv_plugin_get_optional_features (plugin);
        check (lilv_nodes_size (required) == 0 && lilv_nodes_contains (optional, host.uri (LV2_URID__map)),
               "no feature is required; urid:map is optional");
        lilv_nodes_free (required);
        lilv_nodes_free (optional);

        // Hosts without atoms leave the atom ports out; every other port they know how to fill.
        for (uint32_t i = 0; i < lilv_plugin_get_num_ports (plugin); ++i)
        {
            const auto* port = lilv_plugin_get_port_by_index (plugin, i);
            const auto isAtom = lilv_port_is_a (plugin, port, host.uri (LV2_ATOM__AtomPort));
            const auto isAudioOrControl = lilv_port_is_a (plugin, port, host.uri (LV2_CORE__AudioPort))
                                       || lilv_port_is_a (plugin, port, host.uri (LV2_CORE__ControlPort));
            check (isAudioOrControl || (isAtom && lilv_port_has_property (plugin, port, host.uri (LV2_CORE__connectionOptional))),
                   "port " + std::to_string (i) + ": audio, control or an optional atom port");
        }

        // The host's controls: the nine parameters as control input ports after
        // JUCE's, each with its symbol, name, range, default and unit or toggle.
        for (uint32_t i = 0; i < numParameterPorts; ++i)
        {
            const auto& row = portTable[i];
            const auto* port = lilv_plugin_get_port_by_index (plugin, firstParameterPort + i);
            const auto name = std::string ("port ") + std::to_string (firstParameterPort + i) + " (" + row.symbol + ")";

            if (! check (port != nullptr, name + ": exists"))
                continue;

            check (lilv_port_is_a (plugin, port, host.uri (LV2_CORE__ControlPort))
                       && lilv_port_is_a (plugin, port, host.uri (LV2_CORE__InputPort)),
                   name + ": a control input");
            check (std::string (lilv_node_as_string (lilv_port_get_symbol (plugin, port))) == row.symbol, name + ": symbol");
            check (text (lilv_port_get_name (plugin, port)) == row.name, name + ": name");

            LilvNode *defaultValue = nullptr, *minimum = nullptr, *maximum = nullptr;
            lilv_port_get_range (plugin, port, &defaultValue, &minimum, &maximum);
            check (numberOf (minimum) == row.minimum && numberOf (maximum) == row.maximum && numberOf (defaultValue) == row.defaultValue,
                   name + ": range and default");
            for (auto* n : { defaultValue, minimum, maximum })
                lilv_node_free (n);

            auto* units = lilv_port_get_value (plugin, port, host.uri (LV2_UNITS__unit));
            const auto toggled = lilv_port_has_property (plugin, port, host.uri (LV2_CORE__toggled))
                              && lilv_port_has_property (plugin, port, host.uri (LV2_CORE__integer));
            std::map<float, std::string> points;
            auto* scalePoints = lilv_port_get_scale_points (plugin, port);
            LILV_FOREACH (scale_points, p, scalePoints)
            {
                const auto* point = lilv_scale_points_get (scalePoints, p);
                points[lilv_node_as_float (lilv_scale_point_get_value (point))] = lilv_node_as_string (lilv_scale_point_get_label (point));
            }
            lilv_scale_points_free (scalePoints);

            if (row.unit != nullptr)
                check (lilv_nodes_size (units) == 1 && lilv_nodes_contains (units, host.uri (row.unit)) && ! toggled && points.empty(),
                       name + ": a number with its unit");
            else
                check (lilv_nodes_size (units) == 0 && toggled && points == std::map<float, std::string> { { 0.0f, row.offText }, { 1.0f, row.onText } },
                       name + ": a toggle, " + row.offText + " and " + row.onText);
            lilv_nodes_free (units);

            check (lilv_port_has_property (plugin, port, host.uri (LV2_PORT_PROPS__notOnGUI)) == row.notOnGui,
                   name + (row.notOnGui ? ": hidden from generic views" : ": shown in generic views"));
        }

        check (lilv_plugin_get_num_ports (plugin) == firstParameterPort + numParameterPorts, "no ports after the parameters");

        // Nothing left of the parameters as patch properties.
        auto* parameters = lilv_world_find_nodes (host.world, nullptr, host.uri (LILV_NS_RDF "type"),
                                                  host.uri (std::string (lv2Ns) + "Parameter"));
        check (lilv_nodes_size (parameters) == 0, "no lv2:Parameter is described");
        lilv_nodes_free (parameters);
        for (const auto* predicate : { LV2_PATCH__writable, LV2_PATCH__readable })
        {
            auto* properties = lilv_world_find_nodes (host.world, lilv_plugin_get_uri (plugin), host.uri (predicate), nullptr);
            check (lilv_nodes_size (properties) == 0, std::string ("no ") + predicate);
            lilv_nodes_free (properties);
        }

        // The latency output, after the audio and atom ports.
        const auto latency = lilv_plugin_get_latency_port_index (plugin);
        const auto* latencyPort = lilv_plugin_get_port_by_index (plugin, latency);
        check (latency == 6 && latencyPort != nullptr && lilv_port_is_a (plugin, latencyPort, host.uri (LV2_CORE__OutputPort))
                   && lilv_port_has_property (plugin, latencyPort, host.uri (LV2_CORE__reportsLatency)),
               "port 6 reports the latency");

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

    /** The demo through the plug-in as the renderer runs it: `block` frames a run over
        the signal and `latency` frames of silence, the first `latency` frames dropped. */
    juce::AudioBuffer<float> renderThroughPlugin (Instance& instance, const juce::AudioBuffer<float>& demo, int block)
    {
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

    juce::AudioBuffer<float> renderThroughPlugin (Host& host, const juce::AudioBuffer<float>& demo, int block, double rate = 48000.0)
    {
        Instance instance (host, rate);
        return renderThroughPlugin (instance, demo, block);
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
    if (argc != 4)
    {
        std::fprintf (stderr, "usage: %s <LV2 bundle folder> <kt40-render> <state string saved before the ports>\n", argv[0]);
        return 2;
    }

    // The StateString value a lilv host saved from the 1.3.0 build whose parameters
    // were still patch properties, after setting Input Gain +6 dB and then Threshold
    // -6 dB by patch:Set (lilv_state_new_from_instance); Ardour and jalv keep the same.
    const auto oldState = juce::File (juce::String (argv[3])).loadFileAsString().trim().toStdString();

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
            check (! oldState.empty(), "the state saved before the ports is there");

            auto presets = presetsByLabel (host);
            std::set<std::string> labels { "Init" };
            labels.insert (std::begin (factoryPresets), std::end (factoryPresets));
            check (std::all_of (labels.begin(), labels.end(), [&] (const auto& l) { return presets.count (l) == 1; })
                       && presets.size() == labels.size(),
                   "the bundle's presets: Init and the three factory presets");

            // Latency at two rates, in a host that offers only urid:map; THD moving leaves it as it is.
            for (const auto& [rate, expected] : { std::pair { 48000.0, 485.0f }, std::pair { 96000.0, 965.0f } })
            {
                Instance instance (host, rate);
                if (check (instance.instance != nullptr, "instantiates with urid:map alone"))
                {
                    instance.runSilence (1);
                    check (instance.latency == expected, "latency " + std::to_string (expected) + " at " + std::to_string (rate));
                    instance.setPort ("distort", 100.0f);
                    instance.runSilence (64);
                    check (instance.latency == expected, "latency at " + std::to_string (rate) + " unchanged with THD at 100 %");
                }
            }

            // A port change applies at the start of the next run, however long and
            // however chunked; values out of range are clamped, NaN and infinity
            // change nothing. Normalised, an input gain of +6 dB is 0.625, a
            // threshold of -12 dB is 0.5 and one of -24 dB is 1.
            {
                const auto nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
                const struct { const char* what; const char* symbol; float value; uint32_t frames; float normalised; } cases[] = {
                    { "threshold -12 dB, then a 1-frame run",     "thresh", -12.0f,  1,     0.5f   },
                    { "input gain +6 dB, then a chunked run",     "input",  6.0f,    10007, 0.625f },
                    { "mode on, then an empty run",               "limit",  1.0f,    0,     1.0f   },
                    { "threshold NaN",                            "thresh", nan,     64,    0.5f   },
                    { "input gain infinite",                      "input",  inf,     64,    0.625f },
                    { "threshold minus infinity",                 "thresh", -inf,    64,    0.5f   },
                    { "threshold -40 dB, clamped to -24 dB",      "thresh", -40.0f,  64,    1.0f   },
                    { "input gain +100 dB, clamped to +24 dB",    "input",  100.0f,  64,    1.0f   },
                };

                Instance instance (host, 48000.0);
                instance.runSilence (64);

                for (const auto& c : cases)
                {
                    const auto before = savedDocument (instance);
                    instance.setPort (c.symbol, c.value);
                    check (savedDocument (instance) == before, std::string (c.what) + ": nothing changes before the run");
                    instance.runSilence (c.frames);
                    check (savedValuesAre (instance, { { c.symbol, c.normalised } }), std::string (c.what) + ": in force after the run");
                    if (! std::isfinite (c.value))
                        check (savedDocument (instance) == before, std::string (c.what) + ": the state stays as it was");
                }

                check (! instance.sentPatchSet, "the plug-in sends the host no patch:Set");
            }

            // State and ports never fight. A state saved by the build before the
            // ports keeps its values while the host's ports sit at their defaults; a
            // later port change wins; the host's whole state (the plug-in's and its
            // ports') comes back through lilv; the Init preset then does what the
            // editor's INIT does, and the host's ports follow.
            {
                Instance restored (host, 48000.0);
                restored.runSilence (64);
                check (restoreText (restored, oldState) == LV2_STATE_SUCCESS, "a state saved before the ports loads");
                restored.runSilence (64);
                check (savedValuesAre (restored, { { "input", 0.625f }, { "thresh", 0.25f } }),
                       "a state saved before the ports keeps Input Gain +6 dB and Threshold -6 dB, ports at their defaults");

                restored.setPort ("thresh", -12.0f);
                restored.runSilence (64);
                check (savedValuesAre (restored, { { "input", 0.625f }, { "thresh", 0.5f } }),
                       "a later threshold port change wins over the restored state; the input gain stays");

                auto* state = lilv_state_new_from_instance (host.plugin, restored.instance, &host.urids.feature,
                                                            nullptr, nullptr, nullptr, nullptr, getPortValue, &restored,
                                                            LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, nullptr);
                if (check (state != nullptr, "state and ports saved through lilv"))
                {
                    Instance second (host, 48000.0);
                    second.runSilence (64);
                    lilv_state_restore (state, second.instance, setPortValue, &second, 0, nullptr);
                    lilv_state_free (state);
                    second.runSilence (64);
                    check (savedValuesAre (second, { { "input", 0.625f }, { "thresh", 0.5f } }) && *second.port ("thresh") == -12.0f,
                           "state and ports restored through lilv: Input Gain +6 dB, Threshold -12 dB");

                    if (check (loadPreset (second, presets["Init"]), "the Init preset loads"))
                    {
                        second.runSilence (64);
                        check (savedValuesAre (second, { { "input", 0.5f }, { "limit", 0.0f }, { "distort", 0.0f }, { "makeup", 0.0f },
                                                         { "thresh", 0.0f }, { "bypass", 0.0f }, { "spare1", 0.0f },
                                                         { "spare2", 0.0f }, { "spare3", 1.0f } })
                                   && savedPresetName (second) == "Init",
                               "the Init preset returns every parameter to its default and shows Init");
                        check (std::all_of (std::begin (portTable), std::end (portTable),
                                            [&] (const PortRow& row) { return *second.port (row.symbol) == row.defaultValue; }),
                               "the Init preset sets every port to its default");
                    }
                }
            }

            // Damaged state strings are refused and the state stays.
            {
                Instance instance (host, 48000.0);
                instance.setPort ("thresh", -6.0f);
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

            // The demo, rendered by the renderer and by the plug-in in this host:
            // with the ports at their defaults or unconnected, a threshold set on its
            // port before the first run, and each of the bundle's presets.
            const auto demo = makeDemoSignal (48000.0, 20.0);
            const auto rendered = [&] (const juce::String& options, int block)
            {
                const auto wav = workDir.getChildFile ("render.wav");
                const auto command = juce::String (argv[2]).quoted() + " --demo --block " + juce::String (block) + " " + options
                                   + " " + wav.getFullPathName().quoted() + " > /dev/null";
                check (std::system (command.toRawUTF8()) == 0, "the renderer ran with '" + options.toStdString() + "'");
                return readWav (wav);
            };

            struct Render
            {
                std::string what;
                juce::String options;
                int block;
                std::function<void (Instance&)> setup;
                juce::String presetName; // the name the state shows afterwards, when one is expected
            };

            std::vector<Render> renders {
                { "defaults", "", 512, [] (Instance&) {}, {} },
                { "defaults", "", 4096, [] (Instance&) {}, {} },
                { "parameter ports unconnected", "", 4096, [] (Instance& i) { i.disconnectParameterPorts(); }, {} },
                { "threshold -12 dB on its port", "--threshold -12", 512, [] (Instance& i) { i.setPort ("thresh", -12.0f); }, {} },
                { "the Init preset after threshold -12 dB on its port", "", 512,
                  [&] (Instance& i) { i.setPort ("thresh", -12.0f); loadPreset (i, presets["Init"]); }, "Init" },
            };

            for (const auto* name : factoryPresets)
                renders.push_back ({ std::string ("preset ") + name, "--preset " + juce::String (name).quoted(), 512,
                                     [&, name] (Instance& i) { loadPreset (i, presets[name]); }, name });

            for (const auto& r : renders)
            {
                Instance instance (host, 48000.0);
                r.setup (instance);
                const auto where = r.what + ", block " + std::to_string (r.block);
                check (identical (renderThroughPlugin (instance, demo, r.block), rendered (r.options, r.block)),
                       "the demo matches the renderer sample for sample: " + where);
                if (r.presetName.isNotEmpty())
                    check (savedPresetName (instance) == r.presetName, where + ": the state shows the preset's name");
            }

            // Hosts that leave the atom ports out: one offering urid:map that connects
            // them to nothing, and hosts that hand them a control value, as lv2apply
            // does every port it does not know (it offers no feature at all). They
            // sound as the renderer does, what they connected stays untouched, and
            // the values set on the ports are in the state, which comes back whole.
            {
                const struct { const char* what; bool offerMap, floats; } hosts[] = {
                    { "urid:map, atom ports unconnected", true, false },
                    { "no feature, atom ports on floats", false, true },
                    { "urid:map, atom ports on floats", true, true },
                };

                for (const auto& h : hosts)
                {
                    Instance instance (host, 48000.0, h.offerMap);
                    if (! check (instance.instance != nullptr, std::string (h.what) + ": instantiates"))
                        continue;

                    // A port's control value and what lies beyond it in the host's memory.
                    const float before[4] { 0.0f, 1.5f, 2.5f, 3.5f };
                    float in[4], out[4];
                    std::copy (std::begin (before), std::end (before), in);
                    std::copy (std::begin (before), std::end (before), out);
                    lilv_instance_connect_port (instance.instance, host.portIndex ("in"), h.floats ? in : nullptr);
                    lilv_instance_connect_port (instance.instance, host.portIndex ("out"), h.floats ? out : nullptr);

                    instance.setPort ("thresh", -12.0f);
                    check (identical (renderThroughPlugin (instance, demo, 512), rendered ("--threshold -12", 512)),
                           std::string (h.what) + ": the demo matches the renderer sample for sample");
                    check (std::equal (in, in + 4, before) && std::equal (out, out + 4, before),
                           std::string (h.what) + ": what the host connected is untouched");
                    check (savedValuesAre (instance, { { "thresh", 0.5f } }), std::string (h.what) + ": the port's value is in the state");

                    if (! h.offerMap)
                        continue;

                    auto* state = lilv_state_new_from_instance (host.plugin, instance.instance, &host.urids.feature, nullptr, nullptr,
                                                                nullptr, nullptr, getPortValue, &instance,
                                                                LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, nullptr);
                    Instance second (host, 48000.0);
                    lilv_instance_connect_port (second.instance, host.portIndex ("in"), nullptr);
                    lilv_instance_connect_port (second.instance, host.portIndex ("out"), nullptr);
                    second.runSilence (64);
                    if (check (state != nullptr, std::string (h.what) + ": the host saves the state"))
                    {
                        // The plug-in's own state alone, the ports left at their defaults.
                        lilv_state_restore (state, second.instance, nullptr, nullptr, 0, nullptr);
                        lilv_state_free (state);
                    }
                    second.runSilence (64);
                    check (savedValuesAre (second, { { "thresh", 0.5f } }),
                           std::string (h.what) + ": the state comes back in an instance without atom ports");
                }
            }

            // A state saved before the ports sounds as its values set on the ports. (Not
            // as the renderer's: JUCE's client prepares the processor when instantiated,
            // so the input gain glides to a value set afterwards, by state or port alike.)
            {
                Instance restored (host, 48000.0), set (host, 48000.0);
                restoreText (restored, oldState);
                set.setPort ("input", 6.0f);
                set.setPort ("thresh", -6.0f);
                check (identical (renderThroughPlugin (restored, demo, 512), renderThroughPlugin (set, demo, 512)),
                       "the demo through a state saved before the ports matches Input Gain +6 dB and Threshold -6 dB on the ports");
            }

            // One run of the whole signal, split into maximum blocks of 4096 frames: the
            // port's value holds from the first.
            {
                Instance instance (host, 48000.0);
                instance.setPort ("thresh", -12.0f);
                check (identical (renderThroughPlugin (instance, demo, demo.getNumSamples() + 4096), rendered ("--threshold -12", 4096)),
                       "one run far longer than the maximum block matches too");
            }

            // Port changes apply from the first frame of the next run, however it is
            // chunked: over a sine loud enough for either threshold to act at once,
            // one run before and one after a change halfway equal 512-frame runs.
            {
                const auto length = 48000, change = 24064;
                const auto render = [&] (int runLength)
                {
                    juce::AudioBuffer<float> signal (2, length);
                    for (int i = 0; i < length; ++i)
                        for (int ch = 0; ch < 2; ++ch)
                            signal.setSample (ch, i, 0.9f * (float) std::sin (juce::MathConstants<double>::twoPi * 1000.0 * i / 48000.0));

                    Instance instance (host, 48000.0);
                    instance.setPort ("thresh", -12.0f);
                    const juce::ScopedNoDenormals noDenormals;

                    for (int pos = 0; pos < length;)
                    {
                        if (pos == change)
                            instance.setPort ("thresh", -20.0f);

                        const auto n = std::min (runLength, (pos < change ? change : length) - pos);
                        float* channels[] { signal.getWritePointer (0, pos), signal.getWritePointer (1, pos) };
                        instance.run (channels, (uint32_t) n);
                        pos += n;
                    }

                    return signal;
                };

                check (identical (render (length), render (512)),
                       "a threshold set before the first run and changed halfway: long runs equal 512-frame runs");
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

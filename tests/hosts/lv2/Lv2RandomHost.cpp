// A randomised LV2 host: for each seed it instantiates the built plug-in at a
// random rate and, for a few hundred steps, does what hosts do in any order:
// runs blocks of any length (0 and 1 included) over loud, quiet, silent and
// non-finite audio, sets control ports to values in and out of range and to
// NaN or infinity, saves and restores the state (also into a second
// instance), and deactivates and reactivates. The output must stay finite and
// bounded for finite input, a restored state must equal the saved one, and
// nothing may crash. A failure names the seed and step, so it replays;
// KT40_TRACE=1 prints each step. First, instances are created and freed one
// block after their ports moved, hundreds of times, as hosts do when a
// session closes during playback.
//
// Usage: kt40-lv2-random <LV2 bundle folder> <seed>...

#include "Lv2TestHost.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

namespace
{
    constexpr auto pluginUri = "https://quillonaudio.com/plugins/kt40-compressor";
    constexpr uint32_t maxBlock = 10000;
    // Nine settings at their loudest (+24 dB in, +24 dB make-up, full
    // saturation) stay far below this for input within +-4.
    constexpr float outputBound = 1.0e3f;

    using testing_support::UridMap;

    LilvWorld* lilv_world_for_plugin = nullptr;

    struct ControlPort
    {
        uint32_t index;
        float minimum, maximum;
    };

    /** One instance with every port connected to buffers of its own. */
    struct Instance
    {
        Instance (const LilvPlugin* pluginIn, UridMap& urids, double rate, const std::vector<ControlPort>& controlsIn)
            : plugin (pluginIn), controls (controlsIn)
        {
            const LV2_Feature mapFeature { LV2_URID__map, &urids.feature };
            const LV2_Feature* features[] { &mapFeature, nullptr };
            instance = lilv_plugin_instantiate (plugin, rate, features);

            if (instance == nullptr)
                return;

            sequenceType = urids.map (LV2_ATOM__Sequence);
            floatType = urids.map (LV2_ATOM__Float);
            const auto numPorts = lilv_plugin_get_num_ports (plugin);
            values.assign (numPorts, 0.0f);
            lilv_plugin_get_port_ranges_float (plugin, nullptr, nullptr, values.data());

            const testing_support::PortBuffers buffers { left.data(), right.data(), control.data(), notify.data(), values.data() };

            for (uint32_t p = 0; p < numPorts; ++p)
            {
                const auto* port = lilv_plugin_get_port_by_index (plugin, p);
                lilv_instance_connect_port (instance, p, buffers.forPort (lilv_node_as_string (lilv_port_get_symbol (plugin, port)), p));
            }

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

        void run (uint32_t n)
        {
            auto* in = reinterpret_cast<LV2_Atom_Sequence*> (control.data());
            in->atom = { sizeof (LV2_Atom_Sequence_Body), sequenceType };
            in->body = {};
            auto* out = reinterpret_cast<LV2_Atom_Sequence*> (notify.data());
            out->atom = { (uint32_t) (notify.size() * sizeof (uint64_t) - sizeof (LV2_Atom)), 0 };
            lilv_instance_run (instance, n);
        }

        const LilvPlugin* plugin;
        const std::vector<ControlPort>& controls;
        LilvInstance* instance = nullptr;
        LV2_URID sequenceType = 0, floatType = 0;
        std::vector<float> values;
        std::vector<float> left = std::vector<float> (maxBlock), right = std::vector<float> (maxBlock);
        std::vector<uint64_t> control = std::vector<uint64_t> (1024), notify = std::vector<uint64_t> (8192);
    };

    // A host saves and restores its control ports' values with the state.
    const void* portValue (const char* symbol, void* user, uint32_t* size, uint32_t* type)
    {
        auto& self = *static_cast<Instance*> (user);
        auto* node = lilv_new_string (lilv_world_for_plugin, symbol);
        const auto* port = lilv_plugin_get_port_by_symbol (self.plugin, node);
        lilv_node_free (node);

        if (port == nullptr)
            return nullptr;

        *size = sizeof (float);
        *type = self.floatType;
        return &self.values[lilv_port_get_index (self.plugin, port)];
    }

    void setPortValue (const char* symbol, void* user, const void* value, uint32_t size, uint32_t type)
    {
        auto& self = *static_cast<Instance*> (user);
        auto* node = lilv_new_string (lilv_world_for_plugin, symbol);
        const auto* port = lilv_plugin_get_port_by_symbol (self.plugin, node);
        lilv_node_free (node);

        if (port != nullptr && type == self.floatType && size == sizeof (float))
            self.values[lilv_port_get_index (self.plugin, port)] = *static_cast<const float*> (value);
    }

    std::vector<ControlPort> controlInputs (LilvWorld* world, const LilvPlugin* plugin)
    {
        std::vector<ControlPort> controls;

        for (uint32_t p = 0; p < lilv_plugin_get_num_ports (plugin); ++p)
        {
            const auto* port = lilv_plugin_get_port_by_index (plugin, p);
            LilvNode* control = lilv_new_uri (world, LV2_CORE__ControlPort);
            LilvNode* input = lilv_new_uri (world, LV2_CORE__InputPort);

            if (lilv_port_is_a (plugin, port, control) && lilv_port_is_a (plugin, port, input))
            {
                LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
                lilv_port_get_range (plugin, port, &def, &min, &max);
                controls.push_back ({ p, lilv_node_as_float (min), lilv_node_as_float (max) });
                lilv_node_free (def);
                lilv_node_free (min);
                lilv_node_free (max);
            }

            lilv_node_free (control);
            lilv_node_free (input);
        }

        return controls;
    }

    /** Runs one seed; false after the first failure, which it prints. */
    bool runSeed (const LilvPlugin* plugin, UridMap& urids, const std::vector<ControlPort>& controls, unsigned seed)
    {
        std::mt19937 random (seed);
        auto pick = [&random] (auto low, auto high) { return std::uniform_int_distribution<long> ((long) low, (long) high) (random); };
        auto uniform = [&random] (float low, float high) { return std::uniform_real_distribution<float> (low, high) (random); };

        const double rates[] { 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 };
        const auto rate = rates[pick (0, 5)];
        auto instance = std::make_unique<Instance> (plugin, urids, rate, controls);
        const LV2_Feature mapFeature { LV2_URID__map, &urids.feature };
        const LV2_Feature unmapFeature { LV2_URID__unmap, &urids.unmapFeature };
        const LV2_Feature* features[] { &mapFeature, &unmapFeature, nullptr };

        auto fail = [&] (int step, const std::string& what)
        {
            std::printf ("FAIL: seed %u at %.0f Hz, step %d: %s\n", seed, rate, step, what.c_str());
            return false;
        };

        if (instance->instance == nullptr)
            return fail (0, "the plug-in did not instantiate");

        // Huge finite samples are left out: the 20 Hz high-pass takes seconds to ring them down.
        const float special[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                -std::numeric_limits<float>::infinity() };

        // Counted in samples processed; instances and restarts keep counting.
        long position = 0, lastBad = -1000000;

        for (int step = 1; step <= 400; ++step)
        {
            switch (pick (0, 9))
            {
                case 0: case 1: case 2: case 3: // a block of audio
                {
                    const uint32_t sizes[] { 0, 1, 2, 3, 63, 64, 511, 512, 513, 4096, 8192, (uint32_t) pick (1, maxBlock) };
                    const auto n = sizes[pick (0, 11)];
                    const auto kind = pick (0, 9);
                    const auto level = kind < 3 ? uniform (0.5f, 4.0f) : kind < 7 ? uniform (0.0f, 0.1f) : 0.0f;
                    auto finite = true;

                    for (uint32_t i = 0; i < n; ++i)
                    {
                        instance->left[i] = level * uniform (-1.0f, 1.0f);
                        instance->right[i] = level * uniform (-1.0f, 1.0f);
                    }

                    // Now and then a sample that is not a number.
                    if (n > 0 && kind == 9)
                    {
                        instance->left[(size_t) pick (0, n - 1)] = special[pick (0, 2)];
                        finite = false;
                    }

                    instance->run (n);
                    const auto latency = (long) instance->values[lilv_plugin_get_latency_port_index (plugin)];

                    if (std::getenv ("KT40_TRACE") != nullptr)
                        std::printf ("step %d: %u samples, kind %ld, level %g%s\n", step, n, kind, (double) level,
                                     finite ? "" : ", one sample not finite");

                    if (! finite)
                        lastBad = position;

                    // A bad sample comes out after the latency, and may take a block of 8192 to wear off.
                    for (uint32_t i = 0; i < n; ++i, ++position)
                        for (const auto x : { instance->left[i], instance->right[i] })
                            if (position >= lastBad + latency + 8192 && ! (std::abs (x) < outputBound))
                                return fail (step, "output " + std::to_string (x) + " at sample " + std::to_string (i)
                                                       + " of " + std::to_string (n) + ", "
                                                       + std::to_string (position - lastBad) + " after the last bad input");
                    break;
                }
                case 4: case 5: case 6: // a control port moves, perhaps beyond its range or to no number
                {
                    const auto& port = controls[(size_t) pick (0, (long) controls.size() - 1)];
                    const auto span = port.maximum - port.minimum;
                    const auto how = pick (0, 9);
                    if (std::getenv ("KT40_TRACE") != nullptr)
                        std::printf ("step %d: port %u, how %ld\n", step, port.index, how);
                    instance->values[port.index] = how < 7 ? uniform (port.minimum, port.maximum)
                                                 : how < 9 ? uniform (port.minimum - span, port.maximum + span)
                                                           : special[pick (0, 2)];
                    break;
                }
                case 7: case 8: // the state saved, restored into this or a new instance, saved again
                {
                    auto* saved = lilv_state_new_from_instance (plugin, instance->instance, &urids.feature, nullptr,
                                                                nullptr, nullptr, nullptr, portValue, instance.get(),
                                                                LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features);
                    if (saved == nullptr)
                        return fail (step, "the state did not save");

                    if (pick (0, 1) == 1)
                        instance = std::make_unique<Instance> (plugin, urids, rate, controls);

                    lilv_state_restore (saved, instance->instance, setPortValue, instance.get(), 0, features);
                    auto* again = lilv_state_new_from_instance (plugin, instance->instance, &urids.feature, nullptr,
                                                                nullptr, nullptr, nullptr, portValue, instance.get(),
                                                                LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features);
                    const auto same = again != nullptr && lilv_state_equals (saved, again);
                    lilv_state_free (saved);
                    lilv_state_free (again);

                    if (! same)
                        return fail (step, "a restored state differs from the saved one");
                    break;
                }
                default: // the host stops and starts processing
                    lilv_instance_deactivate (instance->instance);
                    lilv_instance_activate (instance->instance);
                    break;
            }
        }

        return true;
    }

    /** Instances that live for one block after every port moved: the host
        frees each while the plug-in's message thread still refreshes what the
        block changed. */
    bool churn (const LilvPlugin* plugin, UridMap& urids, const std::vector<ControlPort>& controls, int count)
    {
        std::mt19937 random (12345);
        // Holds what instances share (the panel pictures), so each new one is quick.
        const Instance keeper (plugin, urids, 48000.0, controls);

        for (int i = 0; i < count; ++i)
        {
            Instance instance (plugin, urids, 48000.0, controls);

            if (instance.instance == nullptr)
            {
                std::printf ("FAIL: churn %d: the plug-in did not instantiate\n", i);
                return false;
            }

            for (const auto& port : controls)
                instance.values[port.index] = std::uniform_real_distribution<float> (port.minimum, port.maximum) (random);

            instance.run (64);
        }

        return true;
    }
}

int main (int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf (stderr, "usage: kt40-lv2-random <LV2 bundle folder> <seed>...\n");
        return 2;
    }

    // Instances create per-user folders under HOME: keep them out of the user's.
    char home[] = "/tmp/kt40-lv2-random-XXXXXX";
    if (mkdtemp (home) == nullptr)
        return 2;
    setenv ("HOME", home, 1);

    auto* world = lilv_world_new();
    lilv_world_for_plugin = world;
    std::unique_ptr<char, decltype (&std::free)> resolved (realpath (argv[1], nullptr), &std::free);

    if (resolved == nullptr)
        return 2;

    const auto bundlePath = std::string (resolved.get()) + "/";
    auto* bundle = lilv_new_file_uri (world, nullptr, bundlePath.c_str());
    lilv_world_load_bundle (world, bundle);
    auto* uri = lilv_new_uri (world, pluginUri);
    const auto* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);

    UridMap urids;
    auto ok = plugin != nullptr;

    if (! ok)
        std::printf ("FAIL: the bundle holds no plug-in %s\n", pluginUri);

    const auto controls = ok ? controlInputs (world, plugin) : std::vector<ControlPort>();
    ok = ok && churn (plugin, urids, controls, 300);

    for (int i = 2; ok && i < argc; ++i)
    {
        const auto seed = (unsigned) std::strtoul (argv[i], nullptr, 10);
        ok = runSeed (plugin, urids, controls, seed);
        std::printf ("seed %u: %s\n", seed, ok ? "passed" : "failed");
    }

    lilv_node_free (uri);
    lilv_node_free (bundle);
    lilv_world_free (world);
    std::filesystem::remove_all (home);
    return ok ? 0 : 1;
}

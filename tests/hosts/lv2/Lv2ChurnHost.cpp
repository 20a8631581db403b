// A host that creates and frees instances of the built LV2 on many threads at
// once, as a host does when it opens and closes sessions in parallel: each
// thread instantiates, runs a few blocks with moving ports over some tens of
// milliseconds (so the plug-in's timers fire while it lives) and frees the
// instance, again and again. Nothing may crash, hang or end the process.
//
// With a round count it stops after that many instances per thread; with 0 it
// churns until its standard input ends, printing "instances N" once a second,
// so a script can change the world around it (kill the X server) and watch it
// carry on. The instance count falls to zero now and then, which lets lilv
// unload the library and the next instance load it again.
//
// Usage: kt40-lv2-churn <LV2 bundle folder> <threads> <rounds per thread>

#include "Lv2TestHost.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/urid/urid.h>

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{
    constexpr auto pluginUri = "https://quillonaudio.com/plugins/kt40-compressor";
    constexpr uint32_t blockSize = 256;

    using testing_support::UridMap;

    // lilv keeps its loaded libraries in a list of the world's without a lock.
    std::mutex lilvLibraries;

    struct Churn
    {
        Churn (const LilvPlugin* p, UridMap& u) : plugin (p), urids (u) {}

        const LilvPlugin* plugin;
        UridMap& urids;
        std::vector<float> defaults, minimum, maximum;
        std::vector<std::string> symbols;
        std::atomic<bool> stop { false };
        std::atomic<long> freed { 0 };
        std::atomic<long> refused { 0 };
    };

    LilvInstance* instantiate (Churn& churn)
    {
        const LV2_Feature mapFeature { LV2_URID__map, &churn.urids.feature };
        const LV2_Feature* features[] { &mapFeature, nullptr };
        const std::lock_guard<std::mutex> lock (lilvLibraries);
        return lilv_plugin_instantiate (churn.plugin, 48000.0, features);
    }

    // The plug-in's own cleanup runs unlocked, beside the other threads; only
    // lilv's library count (which may unload the library) is taken in turn.
    void release (LilvInstance* instance)
    {
        lilv_instance_deactivate (instance);
        instance->lv2_descriptor->cleanup (instance->lv2_handle);

        auto spent = *instance->lv2_descriptor;
        spent.cleanup = [] (LV2_Handle) {};
        instance->lv2_descriptor = &spent;

        const std::lock_guard<std::mutex> lock (lilvLibraries);
        lilv_instance_free (instance);
    }

    void hostThread (Churn& churn, unsigned seed, long rounds)
    {
        std::mt19937 random (seed);
        auto pick = [&random] (int low, int high) { return std::uniform_int_distribution<int> (low, high) (random); };
        std::vector<float> left (blockSize), right (blockSize);
        std::vector<uint64_t> control (256), notify (4096);
        const auto sequenceType = churn.urids.map (LV2_ATOM__Sequence);

        for (long round = 0; rounds == 0 ? ! churn.stop.load() : round < rounds; ++round)
        {
            auto* instance = instantiate (churn);

            if (instance == nullptr)
            {
                ++churn.refused;
                continue;
            }

            auto values = churn.defaults;

            const testing_support::PortBuffers buffers { left.data(), right.data(), control.data(), notify.data(), values.data() };

            for (uint32_t p = 0; p < values.size(); ++p)
                lilv_instance_connect_port (instance, p, buffers.forPort (churn.symbols[p], p));

            lilv_instance_activate (instance);

            // Lives for 0 to about 100 ms: across none, one or a few timer ticks.
            for (int block = pick (1, 6); --block >= 0;)
            {
                for (uint32_t i = 0; i < blockSize; ++i)
                {
                    left[i] = std::uniform_real_distribution<float> (-0.5f, 0.5f) (random);
                    right[i] = left[i];
                }

                // A port moves, so the parameters have refreshes scheduled too.
                const auto p = (size_t) pick (0, (int) values.size() - 1);
                if (churn.minimum[p] < churn.maximum[p])
                    values[p] = std::uniform_real_distribution<float> (churn.minimum[p], churn.maximum[p]) (random);

                auto* in = reinterpret_cast<LV2_Atom_Sequence*> (control.data());
                in->atom = { sizeof (LV2_Atom_Sequence_Body), sequenceType };
                in->body = {};
                auto* out = reinterpret_cast<LV2_Atom_Sequence*> (notify.data());
                out->atom = { (uint32_t) (notify.size() * sizeof (uint64_t) - sizeof (LV2_Atom)), 0 };
                lilv_instance_run (instance, blockSize);
                std::this_thread::sleep_for (std::chrono::milliseconds (pick (0, 20)));
            }

            release (instance);
            ++churn.freed;
        }
    }

    bool inputEnded()
    {
        pollfd fd { STDIN_FILENO, POLLIN, 0 };

        if (poll (&fd, 1, 1000) <= 0)
            return false;

        char buffer[256];
        return read (STDIN_FILENO, buffer, sizeof (buffer)) <= 0;
    }
}

int main (int argc, char** argv)
{
    if (argc != 4)
    {
        std::fprintf (stderr, "usage: kt40-lv2-churn <LV2 bundle folder> <threads> <rounds per thread>\n");
        return 2;
    }

    const auto numThreads = std::atoi (argv[2]);
    const auto rounds = std::atol (argv[3]);

    // Instances create per-user folders under HOME: keep them out of the user's.
    char home[] = "/tmp/kt40-lv2-churn-XXXXXX";
    if (numThreads < 1 || rounds < 0 || mkdtemp (home) == nullptr)
        return 2;
    setenv ("HOME", home, 1);

    auto* world = lilv_world_new();
    std::unique_ptr<char, decltype (&std::free)> resolved (realpath (argv[1], nullptr), &std::free);

    if (resolved == nullptr)
        return 2;

    const auto bundlePath = std::string (resolved.get()) + "/";
    auto* bundle = lilv_new_file_uri (world, nullptr, bundlePath.c_str());
    lilv_world_load_bundle (world, bundle);
    auto* uri = lilv_new_uri (world, pluginUri);
    const auto* plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), uri);

    if (plugin == nullptr)
    {
        std::printf ("FAIL: the bundle holds no plug-in %s\n", pluginUri);
        return 1;
    }

    UridMap urids;
    Churn churn { plugin, urids };
    const auto numPorts = lilv_plugin_get_num_ports (plugin);

    for (auto* v : { &churn.defaults, &churn.minimum, &churn.maximum })
        v->assign (numPorts, 0.0f);

    lilv_plugin_get_port_ranges_float (plugin, churn.minimum.data(), churn.maximum.data(), churn.defaults.data());

    for (uint32_t p = 0; p < numPorts; ++p)
        churn.symbols.emplace_back (lilv_node_as_string (lilv_port_get_symbol (plugin, lilv_plugin_get_port_by_index (plugin, p))));

    std::vector<std::thread> threads;

    for (int t = 0; t < numThreads; ++t)
        threads.emplace_back (hostThread, std::ref (churn), (unsigned) t + 1, rounds);

    if (rounds == 0)
    {
        while (! inputEnded())
        {
            std::printf ("instances %ld\n", churn.freed.load());
            std::fflush (stdout);
        }

        churn.stop = true;
    }

    for (auto& thread : threads)
        thread.join();

    std::printf ("%ld instances created and freed on %d threads, %ld refused\n", churn.freed.load(), numThreads,
                 churn.refused.load());

    lilv_node_free (uri);
    lilv_node_free (bundle);
    lilv_world_free (world);
    std::filesystem::remove_all (home);
    return churn.refused.load() == 0 ? 0 : 1;
}

// A JACK client that plays a stereo WAV into another client's two audio inputs
// and records what that client's two audio outputs send back, with the server
// freewheeling so that no cycle is dropped however loaded the machine is. The
// recording starts with the first frame played and runs TAIL frames past the
// end of the file, so whatever the peer and the graph delay comes back too.
//
// Usage: kt40-jack-play-record PEER INPUT.wav OUTPUT.wav TAIL
//
// PEER is the other client's name; its audio ports are taken in name order.
// OUTPUT is a 32-bit float WAV at the server's rate.

#include "tests/hosts/WavFiles.h"

#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace
{
    using testing_support::readWav;
    using testing_support::writeWav;

    // The freewheel callback comes on another thread, out of step with the
    // cycles: a few more cycles of silence before the first frame make sure
    // every frame played falls in a freewheeling cycle.
    constexpr int settleCycles = 4;

    struct Session
    {
        juce::AudioBuffer<float> input, recording;
        double rate = 0.0;
        jack_port_t* outputs[2] {};
        jack_port_t* inputs[2] {};

        std::atomic<bool> freewheeling { false }, finished { false }, serverGone { false }, playedOutsideFreewheel { false };

        // Process thread only.
        bool playing = false;
        int cyclesFreewheeling = 0;
        int position = 0;
    };

    int process (jack_nframes_t frames, void* arg)
    {
        auto& s = *static_cast<Session*> (arg);
        const auto n = (int) frames;

        if (! s.playing && s.freewheeling.load() && ++s.cyclesFreewheeling > settleCycles)
            s.playing = true;

        const auto played = s.playing && ! s.finished.load() ? s.position : -1;

        if (played >= 0 && ! s.freewheeling.load())
            s.playedOutsideFreewheel = true;

        for (int ch = 0; ch < 2; ++ch)
        {
            auto* out = static_cast<float*> (jack_port_get_buffer (s.outputs[ch], frames));
            const auto* in = static_cast<const float*> (jack_port_get_buffer (s.inputs[ch], frames));
            std::fill (out, out + n, 0.0f);

            if (played < 0)
                continue;

            const auto toPlay = std::clamp (s.input.getNumSamples() - played, 0, n);
            std::copy_n (s.input.getReadPointer (ch) + played, toPlay, out);
            const auto toRecord = std::min (s.recording.getNumSamples() - played, n);
            std::copy_n (in, toRecord, s.recording.getWritePointer (ch) + played);
        }

        if (played >= 0)
        {
            s.position += n;
            if (s.position >= s.recording.getNumSamples())
                s.finished = true;
        }

        return 0;
    }

    /** The peer's audio ports of one direction, in name order. */
    std::vector<std::string> peerPorts (jack_client_t* client, const std::string& peer, unsigned long direction)
    {
        std::vector<std::string> names;
        if (const char** ports = jack_get_ports (client, nullptr, JACK_DEFAULT_AUDIO_TYPE, direction))
        {
            for (auto** p = ports; *p != nullptr; ++p)
                if (std::string (*p).rfind (peer + ":", 0) == 0)
                    names.emplace_back (*p);
            jack_free (ports);
        }
        std::sort (names.begin(), names.end());
        return names;
    }

    int fail (const std::string& message)
    {
        std::fprintf (stderr, "kt40-jack-play-record: %s\n", message.c_str());
        return 1;
    }

    int run (jack_client_t* client, Session& s, const std::string& peer, const juce::File& outputFile)
    {
        if (jack_get_sample_rate (client) != (jack_nframes_t) s.rate)
            return fail ("the server runs at " + std::to_string (jack_get_sample_rate (client)) + " Hz, the file at "
                         + std::to_string ((int) s.rate) + " Hz");

        const char* names[] { "out_1", "out_2", "in_1", "in_2" };
        for (int ch = 0; ch < 2; ++ch)
        {
            s.outputs[ch] = jack_port_register (client, names[ch], JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
            s.inputs[ch] = jack_port_register (client, names[2 + ch], JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
            if (s.outputs[ch] == nullptr || s.inputs[ch] == nullptr)
                return fail ("cannot register ports");
        }

        jack_set_process_callback (client, process, &s);
        jack_set_freewheel_callback (client, [] (int starting, void* arg) { static_cast<Session*> (arg)->freewheeling = starting != 0; }, &s);
        jack_on_shutdown (client, [] (void* arg) { static_cast<Session*> (arg)->serverGone = true; }, &s);

        if (jack_activate (client) != 0)
            return fail ("cannot activate");

        const auto peerInputs = peerPorts (client, peer, JackPortIsInput);
        const auto peerOutputs = peerPorts (client, peer, JackPortIsOutput);
        if (peerInputs.size() != 2 || peerOutputs.size() != 2)
            return fail ("'" + peer + "' does not have two audio inputs and two audio outputs");

        for (int ch = 0; ch < 2; ++ch)
            if (jack_connect (client, jack_port_name (s.outputs[ch]), peerInputs[(size_t) ch].c_str()) != 0
                || jack_connect (client, peerOutputs[(size_t) ch].c_str(), jack_port_name (s.inputs[ch])) != 0)
                return fail ("cannot connect to '" + peer + "'");

        if (jack_set_freewheel (client, 1) != 0)
            return fail ("cannot start freewheeling");

        while (! s.finished && ! s.serverGone)
            std::this_thread::sleep_for (std::chrono::milliseconds (10));

        if (s.serverGone)
            return fail ("the server went away");

        jack_set_freewheel (client, 0);
        jack_deactivate (client);

        if (s.playedOutsideFreewheel)
            return fail ("freewheeling stopped while playing");

        if (! writeWav (outputFile, s.recording, jack_get_sample_rate (client)))
            return fail ("cannot write " + outputFile.getFullPathName().toStdString());

        return 0;
    }
}

int main (int argc, char** argv)
{
    if (argc != 5)
        return fail ("usage: kt40-jack-play-record PEER INPUT.wav OUTPUT.wav TAIL");

    const std::string peer = argv[1];
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto tail = juce::String (argv[4]).getIntValue();

    Session s;
    s.input = readWav (cwd.getChildFile (argv[2]), &s.rate);
    if (s.input.getNumChannels() != 2 || s.input.getNumSamples() == 0)
        return fail (std::string ("not a stereo WAV file: ") + argv[2]);
    if (tail <= 0)
        return fail ("TAIL must be a positive number of frames");

    s.recording.setSize (2, s.input.getNumSamples() + tail);
    s.recording.clear();

    jack_status_t status {};
    auto* client = jack_client_open ("kt40-play-record", JackNoStartServer, &status);
    if (client == nullptr)
        return fail ("cannot open a JACK client (status " + std::to_string ((int) status) + ")");

    const auto result = run (client, s, peer, cwd.getChildFile (argv[3]));
    jack_client_close (client);
    return result;
}

/*
 * Drives a built VST3 bundle through JUCE's own hosting and checks what a host sees: identity,
 * parameters, texts, bus layouts, latency, programs, saved state and rendered audio. The entry
 * point scans the bundle, passes one hosted instance through a chain of checks, then lets the
 * render and churn checks create their own. Each result goes through check(), which prints it and
 * adds to the shared failure count that the entry point returns. The order of the chain matters,
 * because later checks inherit the parameter values and bus layout that earlier ones leave behind.
 * Checks that wait for news from the plug-in run the message loop through pump(), so they belong
 * on the message thread.
 */
#include "Vst3Contract.h"

#include "tools/DemoSignal.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdio>
#include <iterator>
#include <vector>

// Digs the plug-in's own XML out of the state the host saves. The host's state is XML in JUCE's
// binary wrapping, and its IComponent element carries the component's bytes as text. Gives null
// when a layer is missing or does not parse, so callers test the result before reading attributes.
std::unique_ptr<juce::XmlElement> getVst3SavedDocument (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock saved;
    plugin.getStateInformation (saved);
    const auto head = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    juce::MemoryBlock component;

    // The size test comes last because the component is filled by the decoding before it. It also
    // keeps the length passed below at 1 or more: a component of 10 bytes leaves 10 - 9 = 1.
    if (head == nullptr || ! component.fromBase64Encoding (head->getChildElementAllSubText ("IComponent", {}))
        || component.getSize() <= 9)
        return {};

    // Skips 8 bytes at the front, which JUCE's binary form of XML uses for a marker and a length,
    // and leaves the final byte out. A component of 109 bytes thus hands over 100, from offset 8.
    return juce::parseXML (juce::String::fromUTF8 (static_cast<const char*> (component.getData()) + 8,
                                                   (int) component.getSize() - 9));
}

namespace
{
    // The same settings as the renderer's in vst3_contract_test.sh:
    // --input-gain 6 --threshold -18 --thd 20 --makeup 3 --block 512
    struct RenderSetting { const char* name; float normalised; };
    constexpr RenderSetting renderSettings[] = {
        { "Input Gain", 0.625f },                // (6 + 24) / 48
        { "Threshold", 0.75f },                  // threshold -18 dB is the real value -6 of -24..0
        { "Total Harmonic Distortion", 0.2f },   // 20 %
        { "Make up Gain", 0.125f },              // 3 / 24
    };
    // Also the block size given to createInstance and to most of the prepareToPlay calls, so the
    // buffers of this length fit what the plug-in was told to expect.
    constexpr int renderBlockSize = 512;

    // The plug-in's own parameters come first; the host's bypass and the program list's parameter follow.
    constexpr int numOwnParameters = 9;

    // Added to by check() alone and not reset between calls, so the total belongs to the process.
    int failures = 0;

    // Prints passes as well as failures, with the detail in both cases. Callers build the detail
    // before the call, so it has to be valid to compute even when the check passes.
    void check (bool passed, const juce::String& what, const juce::String& detail = {})
    {
        std::printf ("%s: %s%s\n", passed ? "PASS" : "FAIL", what.toRawUTF8(),
                     detail.isEmpty() ? "" : (" -- " + detail).toRawUTF8());
        // Flushed line by line so that the results so far survive if the plug-in brings the
        // process down in the next step.
        std::fflush (stdout);
        failures += passed ? 0 : 1;
    }

    // Keeps dispatching messages for the given time, so that callbacks posted to the message
    // thread get their turn before the next check reads the result.
    void pump (int milliseconds) { juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds); }

    /** What the hosted instance tells its listeners about itself. */
    struct ChangeLog : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        // Keeps each notice in full. The list grows until a caller clears it, which is how
        // checkLatency judges one step apart from the steps before it.
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override { changes.push_back (details); }

        // Takes a pointer to one of the bool members of ChangeDetails, so the same search serves
        // whichever kind of change is asked about. An empty log gives false.
        bool any (bool ChangeDetails::* flag) const
        {
            for (auto& c : changes)
                if (c.*flag)
                    return true;
            return false;
        }

        std::vector<ChangeDetails> changes;
    };

    // A failed creation is already counted and printed here with the host's error text, so callers
    // only need to stop on null.
    std::unique_ptr<juce::AudioPluginInstance> createInstance (const juce::PluginDescription& type)
    {
        juce::VST3PluginFormat format;
        juce::String error;
        auto plugin = format.createInstanceFromDescription (type, 48000.0, renderBlockSize, error);
        check (plugin != nullptr, "the host creates an instance", error);
        return plugin;
    }

    // Gives the first match, or null when there is none. Three parameters are called "Not used",
    // so that name reaches only the first of them. The 1024 is the length limit for the name,
    // large enough that the names compared here are not cut.
    juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& name)
    {
        for (auto* p : plugin.getParameters())
            if (p->getName (1024) == name)
                return p;
        return nullptr;
    }

    // The description comes from scanning the bundle and the name from the running instance, so
    // the first check also shows that the two agree.
    void checkIdentity (const juce::PluginDescription& type, juce::AudioPluginInstance& plugin)
    {
        check (type.name == "Quillon KT-40 Compressor" && plugin.getName() == type.name,
               "the host sees the full name", type.name + " / " + plugin.getName());
        check (type.manufacturerName == "Quillon Audio", "the host sees the maker", type.manufacturerName);
        check (! type.isInstrument, "the plug-in is an effect");
        check (! plugin.acceptsMidi() && ! plugin.producesMidi(), "no MIDI in or out",
               juce::String ("accepts ") + (plugin.acceptsMidi() ? "yes" : "no") + ", produces " + (plugin.producesMidi() ? "yes" : "no"));
    }

    void checkParameters (juce::AudioPluginInstance& plugin)
    {
        struct Expected { const char* name; float defaultValue; };
        // In the order of the plug-in's parameter indices, with normalised defaults: Input Gain's
        // 0.5 is the middle of -24..+24 dB, so 0 dB.
        const Expected expected[] = {
            { "Input Gain", 0.5f }, { "Mode", 0.0f }, { "Total Harmonic Distortion", 0.0f },
            { "Make up Gain", 0.0f }, { "Threshold", 0.0f }, { "Bypass", 0.0f },
            { "Not used", 0.0f }, { "Not used", 0.0f }, { "Not used", 1.0f },
        };
        const auto numOwn = (int) std::size (expected);
        // Ties this table to the count the other checks use, so adding a parameter in one place
        // only does not compile.
        static_assert (std::size (expected) == numOwnParameters);

        auto& params = plugin.getParameters();
        juce::StringArray names;
        for (auto* p : params)
            names.add (p->getName (1024));

        // The size is tested first, so getLast() is not followed when the list is empty. The
        // host's list has to be 9 + 2 = 11 long.
        check (params.size() == numOwn + 2 && params.getLast()->getName (1024) == "Program",
               "nine parameters, the host's bypass and the program list's", names.joinIntoString (", "));
        // The test against null is needed: JUCE's arrays give null for an index past the end, so a
        // missing bypass and a short list would otherwise compare equal.
        check (plugin.getBypassParameter() != nullptr && plugin.getBypassParameter() == params[numOwn],
               "the host's bypass parameter follows the plug-in's");

        // Bounded by both counts, so a plug-in with too few parameters fails the check above
        // instead of being read past its end.
        for (int i = 0; i < juce::jmin (numOwn, params.size()); ++i)
        {
            auto* p = params[i];
            // Compared exactly, which works because the defaults 0, 0.5 and 1 have exact float
            // values.
            check (p->getName (1024) == expected[i].name && p->getDefaultValue() == expected[i].defaultValue
                       && p->getValue() == expected[i].defaultValue,
                   "parameter " + juce::String (i) + " is " + expected[i].name + " at its default",
                   p->getName (1024) + ", default " + juce::String (p->getDefaultValue()) + ", value " + juce::String (p->getValue()));
        }
    }

    /** Texts asked for values other than the current one, as automation lanes
        and generic editors do, and texts typed into a generic editor. */
    void checkTexts (juce::AudioPluginInstance& plugin)
    {
        struct Text { const char* name; float value; const char* text; };
        const Text texts[] = {
            { "Input Gain", 0.5f, "+0.00 dB" }, { "Input Gain", 0.0f, "-24.00 dB" }, { "Input Gain", 0.75f, "+12.00 dB" },
            { "Mode", 0.0f, "Compress" }, { "Mode", 1.0f, "Limit" },
            { "Total Harmonic Distortion", 1.0f, "100.0%" }, { "Total Harmonic Distortion", 0.25f, "25.0%" },
            { "Make up Gain", 0.25f, "+6.00 dB" },
            // Shown inverted: the threshold the compressor uses.
            { "Threshold", 0.0f, "+0.00 dB" }, { "Threshold", 1.0f, "-24.00 dB" }, { "Threshold", 0.75f, "-18.00 dB" },
            { "Bypass", 1.0f, "On" }, { "Bypass", 0.0f, "Off" },
            { "Not used", 0.5f, "50.0%" },
        };

        for (auto& t : texts)
        {
            auto* p = findParameter (plugin, t.name);
            // Skipped without a failure of its own, since checkParameters has already reported a
            // wrong or missing name.
            if (p == nullptr)
                continue;

            const auto before = p->getValue();
            // Parks the parameter on the far side of the value asked about: 0.1 when asking for
            // 0.75, 0.9 when asking for 0.25. A text made from the current value instead of the
            // argument would then be wrong. The check also requires that asking for a text does
            // not move the parameter.
            const auto elsewhere = t.value < 0.5f ? 0.9f : 0.1f;
            p->setValue (elsewhere);
            const auto shown = p->getText (t.value, 1024);
            check (shown == t.text && p->getValue() == elsewhere,
                   juce::String (t.name) + " at " + juce::String (t.value) + " shows " + t.text + " while set to " + juce::String (elsewhere),
                   shown + ", value now " + juce::String (p->getValue()));
            // Put back so that the checks after this one start from the values they would have had
            // without it.
            p->setValue (before);
        }

        struct Typed { const char* name; const char* typed; float value; };
        // Numbers typed are in the unit shown, with or without its suffix. For Input Gain, -12
        // gives (-12 + 24) / 48 = 0.25, and +30 dB lies above the range and is held at 1.
        // Threshold runs inverted over 24 dB, so -18 gives 18 / 24 = 0.75.
        const Typed typed[] = {
            { "Input Gain", "-12", 0.25f }, { "Input Gain", "-12 dB", 0.25f }, { "Input Gain", "-12.0dB", 0.25f },
            { "Input Gain", "+30 dB", 1.0f }, { "Input Gain", "-INF dB", 0.0f },
            { "Threshold", "-18", 0.75f }, { "Threshold", "-12 dB", 0.5f }, { "Threshold", "0", 0.0f },
            { "Make up Gain", "6", 0.25f },
            { "Total Harmonic Distortion", "50%", 0.5f }, { "Total Harmonic Distortion", "20", 0.2f },
            { "Mode", "Limit", 1.0f }, { "Mode", "Compress", 0.0f }, { "Mode", "On", 1.0f }, { "Mode", "0", 0.0f },
            { "Bypass", "1", 1.0f }, { "Bypass", "Off", 0.0f },
        };

        for (auto& t : typed)
            if (auto* p = findParameter (plugin, t.name))
            {
                const auto value = p->getValueForText (t.typed);
                check (std::abs (value - t.value) < 1.0e-6f,
                       juce::String (t.name) + ": typing '" + t.typed + "' gives " + juce::String (t.value), juce::String (value));
            }

        // Every parameter's text reads back as the value it describes; a text
        // with no number gives the value in force.
        auto& params = plugin.getParameters();
        for (int i = 0; i < juce::jmin (numOwnParameters, params.size()); ++i)
        {
            auto* p = params[i];
            const auto before = p->getValue();
            // A value that is not among those tried below, so the answer to the nonsense text can
            // only match if it comes from the value in force.
            p->setValue (0.4321f);
            const auto isSwitch = p->getNumSteps() == 2;

            juce::StringArray wrong;
            for (auto v : { 0.0f, 0.1f, 0.25f, 0.5f, 0.777f, 1.0f })
            {
                const auto text = p->getText (v, 1024);
                const auto back = p->getValueForText (text);
                // A switch has two texts only, so 0.1 shows the same text as 1 and has to read
                // back as 1. Only 0 itself stays 0.
                const auto expected = isSwitch && v != 0.0f ? 1.0f : v;
                // The tolerance leaves room for the rounding of the text. Input Gain at 0.777 is
                // 13.296 dB, shown as +13.30 dB, which reads back as about 0.77708, off by
                // 0.00008.
                if (std::abs (back - expected) > 2.0e-4f)
                    wrong.add (juce::String (v) + " -> '" + text + "' -> " + juce::String (back));
            }

            const auto garbage = p->getValueForText ("nonsense");
            if (std::abs (garbage - 0.4321f) > 1.0e-6f)
                wrong.add ("'nonsense' -> " + juce::String (garbage));

            check (wrong.isEmpty(), "parameter " + juce::String (i) + " (" + p->getName (1024) + ") reads its own texts back",
                   wrong.joinIntoString (", "));
            p->setValue (before);
        }
    }

    /** How a generic view draws each parameter: its step count (a switch has
        two; the rest report none, which JUCE's hosting reads as its default),
        and whether it may be automated (the reserved ones may not, so hosts
        leave them out: VST3 as JUCE 7.0.5 writes it has no hidden flag). */
    void checkPresentation (juce::AudioPluginInstance& plugin)
    {
        const auto continuous = juce::AudioProcessor::getDefaultNumParameterSteps();
        struct Row { int steps; bool automatable; };
        // Matched to the parameters by index. The row for the host's bypass is the last one, so
        // the program list's parameter after it is not looked at here.
        const Row rows[] = {
            { continuous, true }, { 2, true }, { continuous, true }, { continuous, true }, { continuous, true },
            { 2, true }, { continuous, false }, { continuous, false }, { continuous, false },
            { 2, true },   // the host's bypass JUCE's client adds
        };

        auto& params = plugin.getParameters();
        for (int i = 0; i < juce::jmin (params.size(), (int) std::size (rows)); ++i)
        {
            auto* p = params[i];
            // A parameter has to call itself discrete exactly when two steps are expected, so a
            // continuous one that reports itself as discrete fails too.
            check (p->getNumSteps() == rows[i].steps && p->isDiscrete() == (rows[i].steps == 2)
                       && p->isAutomatable() == rows[i].automatable,
                   "parameter " + juce::String (i) + " (" + p->getName (1024) + ") has " + juce::String (rows[i].steps) + " steps, "
                       + (rows[i].automatable ? "automatable" : "not automatable"),
                   juce::String (p->getNumSteps()) + " steps, discrete " + (p->isDiscrete() ? "yes" : "no")
                       + ", automatable " + (p->isAutomatable() ? "yes" : "no"));
        }

        if (auto* bypass = plugin.getBypassParameter())
            check (bypass->getText (0.0f, 1024) == "Off" && bypass->getText (1.0f, 1024) == "On",
                   "the host's bypass reads Off and On", bypass->getText (0.0f, 1024) + " / " + bypass->getText (1.0f, 1024));
    }

    void checkLayouts (juce::AudioPluginInstance& plugin)
    {
        using Set = juce::AudioChannelSet;
        struct Case { const char* what; Set in, out; bool accepted; };
        // One input bus and one output bus per case. Equal channel counts alone are not enough:
        // LCR to LCR matches on both sides and must still be refused.
        const Case cases[] = {
            { "mono to mono", Set::mono(), Set::mono(), true },
            { "stereo to stereo", Set::stereo(), Set::stereo(), true },
            { "mono to stereo", Set::mono(), Set::stereo(), false },
            { "stereo to mono", Set::stereo(), Set::mono(), false },
            { "LCR to LCR", Set::createLCR(), Set::createLCR(), false },
            { "quadraphonic", Set::quadraphonic(), Set::quadraphonic(), false },
            { "5.1 to 5.1", Set::create5point1(), Set::create5point1(), false },
            { "stereo to 5.1", Set::stereo(), Set::create5point1(), false },
            { "7.1 to 7.1", Set::create7point1(), Set::create7point1(), false },
            { "first-order ambisonics", Set::ambisonic (1), Set::ambisonic (1), false },
        };

        for (auto& c : cases)
        {
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses.add (c.in);
            layout.outputBuses.add (c.out);
            const auto accepted = plugin.checkBusesLayoutSupported (layout);
            check (accepted == c.accepted, juce::String (c.what) + (c.accepted ? " is accepted" : " is refused"));
        }

        juce::AudioProcessor::BusesLayout stereo;
        stereo.inputBuses.add (Set::stereo());
        stereo.outputBuses.add (Set::stereo());
        // The checks that follow process buffers of two channels, so stereo has to be the layout
        // in force when this one ends.
        check (plugin.setBusesLayout (stereo), "the host sets stereo to stereo again");
    }

    /** JUCE's hosting reads the latency before it activates the plug-in, whose
        prepareToPlay sets it: the host learns the new value only if the
        plug-in restarts its component with kLatencyChanged. */
    void checkLatency (juce::AudioPluginInstance& plugin)
    {
        // Lives on this stack frame while the plug-in lives on, so it has to be removed as a
        // listener before the function returns. An early return added in between would leave the
        // plug-in with a dangling pointer.
        ChangeLog log;
        plugin.addListener (&log);

        plugin.prepareToPlay (48000.0, renderBlockSize);
        pump (100);
        check (plugin.getLatencySamples() == 485, "latency at 48 kHz is 485 samples", juce::String (plugin.getLatencySamples()));
        plugin.releaseResources();

        log.changes.clear();
        plugin.prepareToPlay (96000.0, renderBlockSize);
        pump (100);
        // Twice the rate does not give twice the latency: 2 x 485 would be 970, and the check asks
        // for 965.
        check (plugin.getLatencySamples() == 965, "latency at 96 kHz is 965 samples", juce::String (plugin.getLatencySamples()));
        check (log.any (&juce::AudioProcessorListener::ChangeDetails::latencyChanged), "the host hears that the latency changed");

        // The saturation's filters are part of the latency whether THD is 0 or not: moving it
        // during playback must not make the host compensate again.
        log.changes.clear();
        if (auto* thd = findParameter (plugin, "Total Harmonic Distortion"))
        {
            juce::AudioBuffer<float> block (2, renderBlockSize);
            juce::MidiBuffer midi;
            // Goes from one end to the other and then to a value between, so THD is both switched
            // on and off. Each step processes a silent block and runs the message loop, giving a
            // latency notice the chance to arrive before the log is read.
            for (const auto value : { 1.0f, 0.0f, 0.3f })
            {
                thd->setValueNotifyingHost (value);
                block.clear();
                plugin.processBlock (block, midi);
                pump (50);
            }
            thd->setValueNotifyingHost (0.0f);
        }
        check (plugin.getLatencySamples() == 965 && ! log.any (&juce::AudioProcessorListener::ChangeDetails::latencyChanged),
               "moving THD leaves the latency as it was", juce::String (plugin.getLatencySamples()));
        plugin.releaseResources();

        // Cleared again, so that only a notice caused by this second preparation at 96 kHz can
        // fail the check.
        log.changes.clear();
        plugin.prepareToPlay (96000.0, renderBlockSize);
        pump (100);
        check (! log.any (&juce::AudioProcessorListener::ChangeDetails::latencyChanged),
               "preparing again at the same rate reports no latency change");
        plugin.releaseResources();

        plugin.removeListener (&log);
    }

    void checkRender (const juce::PluginDescription& type, const juce::File& rendererOutput)
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader;
        // The reader takes over the stream, and the true asks JUCE to delete the stream as well
        // when the file is not a readable WAV. That is why the pointer is released here.
        if (auto stream = rendererOutput.createInputStream())
            reader.reset (wav.createReaderFor (stream.release(), true));
        check (reader != nullptr, "the renderer's output can be read", rendererOutput.getFullPathName());
        if (reader == nullptr)
            return;

        juce::AudioBuffer<float> expected ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&expected, 0, expected.getNumSamples(), 0, true, true);

        // A fresh instance, as the renderer has.
        auto plugin = createInstance (type);
        if (plugin == nullptr)
            return;

        // Set before prepareToPlay, so the first block already runs with the renderer's settings.
        for (auto& s : renderSettings)
            if (auto* p = findParameter (*plugin, s.name))
                p->setValue (s.normalised);

        const auto input = makeDemoSignal (48000.0, 20.0);
        const auto length = input.getNumSamples();
        plugin->prepareToPlay (48000.0, renderBlockSize);
        pump (200);   // the plug-in's word on its latency
        const auto latency = plugin->getLatencySamples();
        check (latency == 485, "the render instance reports its latency", juce::String (latency));

        // Blocks as the renderer cuts them: the input, then the latency flushed out.
        juce::AudioBuffer<float> output (2, length + latency);
        juce::AudioBuffer<float> block (2, renderBlockSize);
        juce::MidiBuffer midi;
        for (int pos = 0; pos < output.getNumSamples(); pos += renderBlockSize)
        {
            const auto n = juce::jmin (renderBlockSize, output.getNumSamples() - pos);
            // Input samples that fall in this block, possibly none. With 1000 samples of input and
            // a latency of 485 the blocks are 512, 512 and 461 long and take 512, 488 and 0 from
            // the input.
            const auto fromInput = juce::jlimit (0, n, length - pos);
            // The last argument lets the buffer keep its memory when the final block is shorter.
            block.setSize (2, n, false, false, true);
            // Needed before the copy: the part of a block beyond the end of the input has to be
            // silence, not the output of the block before.
            block.clear();
            for (int ch = 0; ch < 2; ++ch)
                if (fromInput > 0)
                    block.copyFrom (ch, 0, input, ch, pos, fromInput);

            plugin->processBlock (block, midi);

            for (int ch = 0; ch < 2; ++ch)
                output.copyFrom (ch, pos, block, ch, 0, n);
        }
        plugin->releaseResources();

        check (expected.getNumChannels() == 2 && expected.getNumSamples() == length,
               "the renderer wrote the whole demo", juce::String (expected.getNumSamples()) + " frames");
        // The comparison below indexes both buffers by length and by two channels, so a file of
        // another shape has to stop here.
        if (expected.getNumChannels() != 2 || expected.getNumSamples() != length)
            return;

        // The renderer cuts the latency off the front.
        int firstDifference = -1;
        float largest = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
        {
            for (int i = 0; i < length; ++i)
            {
                const auto d = std::abs (output.getSample (ch, i + latency) - expected.getSample (ch, i));
                if (d != 0.0f && firstDifference < 0)
                    firstDifference = i;
                largest = juce::jmax (largest, d);
            }
        }

        check (firstDifference < 0, "the demo through the VST3 equals the renderer's output sample for sample",
               "first difference at frame " + juce::String (firstDifference) + ", largest " + juce::String (largest));
        // Two silent renders would also be equal, so the match above counts for something only
        // together with this.
        check (output.getMagnitude (0, latency + length) > 0.1f, "the render is not silent");
    }

    /** The program list: Init and the factory presets, each loaded as the editor
        loads it, from anywhere (the same one again too, once a value has moved),
        and a saved state brings back the program it was saved at. The values are
        read from the plug-in's saved state: without an editor, JUCE's hosting
        hears the plug-in's own changes only as far as its controller passes them on. */
    void checkPrograms (juce::AudioPluginInstance& plugin)
    {
        // Normalised values: Mode, THD, Make up and Threshold; the rest stay at their defaults.
        const struct { const char* name; float mode, thd, makeup, threshold; } programs[] = {
            { "Init",                  0.0f, 0.0f, 0.0f,   0.0f },
            { "Limiter",               1.0f, 0.0f, 0.176f, 0.504f },
            { "Saturated Compression", 0.0f, 0.2f, 0.272f, 0.76f },
            { "Vocal Compression",     0.0f, 0.0f, 0.16f,  0.6f },
        };

        juce::StringArray listed;
        for (int i = 0; i < plugin.getNumPrograms(); ++i)
            listed.add (plugin.getProgramName (i));
        check (listed == juce::StringArray { "Init", "Limiter", "Saturated Compression", "Vocal Compression" },
               "the host lists Init and the factory presets as programs", listed.joinIntoString (", "));
        // The table below is indexed by program number, so a list of another length ends the check
        // here.
        if (listed.size() != (int) std::size (programs))
            return;

        auto* threshold = findParameter (plugin, "Threshold");
        auto* input = findParameter (plugin, "Input Gain");
        if (threshold == nullptr || input == nullptr)
            return;

        plugin.prepareToPlay (48000.0, renderBlockSize);
        juce::AudioBuffer<float> block (2, renderBlockSize);
        juce::MidiBuffer midi;
        // Changes are handed over with a processed block, and what the plug-in does about them on
        // the message thread needs the loop to run, so both follow each change before anything is
        // read.
        const auto processAndPump = [&]
        {
            block.clear();
            plugin.processBlock (block, midi);
            pump (100);
        };

        // Visits all four programs out of order and loads number 2 twice. The loop has to end on
        // 2, since the state saved after it is expected to name Saturated Compression.
        for (const auto index : { 3, 1, 0, 2, 2 })
        {
            const auto& program = programs[index];
            // Neither value belongs to a program, so each load starts from settings that match
            // none. Input Gain is at its default of 0.5 in all programs, so moving it to 0.9 shows
            // that a load also resets what the table does not list.
            threshold->setValueNotifyingHost (0.123f);
            input->setValueNotifyingHost (0.9f);
            processAndPump();

            plugin.setCurrentProgram (index);
            processAndPump();

            const auto document = getVst3SavedDocument (plugin);
            check (document != nullptr, "the host saves the plug-in's state");
            if (document == nullptr)
                break;

            juce::StringArray wrong;
            const std::pair<const char*, float> expected[] = {
                { "input", 0.5f }, { "limit", program.mode }, { "distort", program.thd },
                { "makeup", program.makeup }, { "thresh", program.threshold }, { "bypass", 0.0f },
            };
            for (const auto& [id, value] : expected)
                if (std::abs ((float) document->getDoubleAttribute (id, -1.0) - value) > 1.0e-6f)
                    wrong.add (juce::String (id) + " " + document->getStringAttribute (id));

            check (wrong.isEmpty(), juce::String ("the program ") + program.name + " sets every value, from anywhere",
                   wrong.joinIntoString (", "));
            check (getVst3ProgramName (plugin) == program.name && document->getStringAttribute ("preset") == program.name,
                   juce::String ("the host and the plug-in's state show the program ") + program.name,
                   getVst3ProgramName (plugin) + " / " + document->getStringAttribute ("preset"));
        }

        juce::MemoryBlock saved;
        plugin.getStateInformation (saved);
        // Moves to another program first, so that the name and threshold checked below can only
        // come from the restored state.
        plugin.setCurrentProgram (1);
        processAndPump();
        plugin.setStateInformation (saved.getData(), (int) saved.getSize());
        processAndPump();
        const auto restored = getVst3SavedDocument (plugin);
        // Compared as text: this is what the float nearest to 0.76 looks like when written as a
        // double, so a value that was rounded on the way fails.
        check (getVst3ProgramName (plugin) == "Saturated Compression" && restored != nullptr
                   && restored->getStringAttribute ("thresh") == "0.7599999904632568",
               "a state saved at a program brings that program back", getVst3ProgramName (plugin));
        plugin.releaseResources();
    }

    void checkStateRoundTrip (const juce::PluginDescription& type, juce::AudioPluginInstance& plugin)
    {
        auto& params = plugin.getParameters();
        const auto numOwn = juce::jmin (numOwnParameters, params.size());

        // One value per own parameter, in index order. The two switches, Mode and Bypass, get 1
        // and 0, and the reserved parameters are included because their values have to survive as
        // well.
        const float stored[] = { 0.3f, 1.0f, 0.123456f, 0.7071f, 0.6f, 0.0f, 0.42f, 0.999f, 0.001f };
        for (int i = 0; i < juce::jmin (numOwn, (int) std::size (stored)); ++i)
            params[i]->setValue (stored[i]);

        juce::MemoryBlock saved;
        plugin.getStateInformation (saved);
        check (saved.getSize() > 0, "the host saves a state");

        // None of the stored values is 0.5, so a parameter that the restore leaves untouched shows
        // up as wrong.
        for (int i = 0; i < numOwn; ++i)
            params[i]->setValue (0.5f);

        auto restoredIn = [&] (juce::AudioPluginInstance& target, const juce::String& where)
        {
            target.setStateInformation (saved.getData(), (int) saved.getSize());
            pump (100);

            juce::StringArray wrong;
            // Compared without a tolerance, since a restored session has to match to the last bit.
            // The nine decimals in the message make small float differences visible.
            for (int i = 0; i < juce::jmin (numOwn, (int) std::size (stored)); ++i)
                if (target.getParameters()[i]->getValue() != stored[i])
                    wrong.add (target.getParameters()[i]->getName (1024) + " " + juce::String (target.getParameters()[i]->getValue(), 9)
                               + " instead of " + juce::String (stored[i], 9));

            check (wrong.isEmpty(), "every parameter value comes back exactly " + where, wrong.joinIntoString (", "));
            // These values are none of the programs: no program may show, not the last one loaded.
            check (getVst3ProgramName (target).isEmpty(), "no program is shown " + where, getVst3ProgramName (target));
        };

        restoredIn (plugin, "in the same instance");

        // The saved bytes are loaded into an instance that did not write them, as when a session
        // is reopened. A failed creation is reported by createInstance.
        if (auto fresh = createInstance (type))
            restoredIn (*fresh, "in a new instance");
    }
}

namespace
{
    /** Instances freed one block after the host moved every parameter, as
        when a session closes during playback: the plug-in's own message
        thread may still be refreshing them. */
    void checkChurn (const juce::PluginDescription& type)
    {
        // Holds what instances share (the panel pictures), so each new one is quick.
        const auto keeper = createInstance (type);
        // A fixed seed, so each run moves the parameters to the same values.
        juce::Random random (7);
        auto survived = 0;

        for (int i = 0; i < 200; ++i)
        {
            auto plugin = createInstance (type);
            if (plugin == nullptr)
                break;

            plugin->prepareToPlay (48000.0, 64);
            // Includes the host's bypass and the program list's parameter, not only the plug-in's
            // own nine.
            for (auto* parameter : plugin->getParameters())
                parameter->setValue (random.nextFloat());

            juce::AudioBuffer<float> block (2, 64);
            juce::MidiBuffer midi;
            block.clear();
            plugin->processBlock (block, midi);
            // Freed with no releaseResources and no pump() since the block, so that work the block
            // set off may still be pending. Either call added here would take away the overlap
            // this check is after.
            plugin.reset();
            ++survived;
        }

        // Falls short only when a creation fails. A crash while freeing ends the process before
        // this line, so the missing PASS is the sign of it.
        check (survived == 200, "200 instances freed right after a block of parameter changes",
               juce::String (survived) + " made");
    }
}

// The name of the program the host shows, or an empty string when there is none, which
// checkStateRoundTrip relies on for values that match no program.
juce::String getVst3ProgramName (juce::AudioPluginInstance& plugin)
{
    // JUCE's hosting reads the current program from the program list's parameter,
    // which the plug-in sets below 0 while its state is none of its programs.
    auto& params = plugin.getParameters();
    const auto numPrograms = plugin.getNumPrograms();

    // The list is tested for being empty before its last entry is used. With fewer than two
    // programs the scaling below would have no range to work over.
    if (params.isEmpty() || params.getLast()->getName (1024) != "Program" || numPrograms < 2)
        return {};

    const auto value = params.getLast()->getValue();
    // The parameter spreads the programs evenly over 0..1. With four of them, number 2 sits at
    // 2/3, and 0.6667 x 3 rounds to 2. Rounding is needed because the float product may land just
    // below the whole number.
    return value < 0.0f ? juce::String() : plugin.getProgramName (juce::roundToInt (value * (float) (numPrograms - 1)));
}

int runVst3ContractChecks (const juce::String& bundle, const juce::File& rendererOutput)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, bundle);
    check (types.size() == 1, "the bundle holds one plug-in", juce::String (types.size()) + " found in " + bundle);
    // Only an empty result ends the run. With more than one plug-in the count fails, and the
    // checks go on with the first.
    if (types.isEmpty())
        return failures;

    auto plugin = createInstance (*types[0]);
    if (plugin == nullptr)
        return failures;

    // checkParameters has to come before anything that moves a value for good, as it expects the
    // defaults; checkTexts puts back what it moves. checkStateRoundTrip goes last because it
    // leaves its own test values in the instance.
    checkIdentity (*types[0], *plugin);
    checkParameters (*plugin);
    checkTexts (*plugin);
    checkPresentation (*plugin);
    checkLayouts (*plugin);
    checkLatency (*plugin);
    checkPrograms (*plugin);
    checkStateRoundTrip (*types[0], *plugin);
    plugin.reset();

    checkRender (*types[0], rendererOutput);
    checkChurn (*types[0]);
    return failures;
}

/*
 * Exercises how an AudioFileSlot saves its clip as a base-64 WAV inside an XML element and reads
 * it back, from clean round trips to damaged input. The helpers build the three things the tests
 * combine: WAV bytes, an element around them, and a slot that already holds audio, so that a kept,
 * emptied or replaced clip can be told apart. Later tests go through a whole processor's state to
 * check the slots within a document. The last one covers the tempo listeners of the same state.
 */
#include "ProcessorHarness.h"

#include <gtest/gtest.h>

using quillon::AudioFileSlot;

namespace
{
    juce::MemoryBlock wavBytes (const juce::AudioBuffer<float>& clip, double rate)
    {
        juce::MemoryBlock bytes;
        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (new juce::MemoryOutputStream (bytes, false), rate,
                                    (unsigned int) clip.getNumChannels(), 32, {}, 0));
        writer->writeFromAudioSampleBuffer (clip, 0, clip.getNumSamples());
        // Destroying the writer completes the WAV and deletes the stream it owns; only then does
        // the block hold the finished file.
        writer.reset();
        return bytes;
    }

    // A null length leaves the attribute out altogether, which is a case of its own. The default
    // of 4 fits the four-sample clips used below.
    std::unique_ptr<juce::XmlElement> element (const juce::String& audio, const char* length = "4")
    {
        auto xml = std::make_unique<juce::XmlElement> ("Clip");
        xml->setAttribute ("FileName", "kick.wav");
        if (length != nullptr)
            xml->setAttribute ("Length", length);
        xml->setAttribute ("AudioBuffer", audio);
        return xml;
    }

    AudioFileSlot slotHolding (int numSamples)
    {
        AudioFileSlot slot ("Clip");
        slot.buffer = std::make_unique<juce::AudioBuffer<float>> (2, numSamples);
        // The channels get different ramps, so swapped channels or shifted samples would show in a
        // comparison.
        for (int i = 0; i < numSamples; ++i)
        {
            slot.buffer->setSample (0, i, 0.1f * (float) i);
            slot.buffer->setSample (1, i, -0.05f * (float) i);
        }
        slot.length = numSamples;
        slot.sampleRate = 48000.0;
        return slot;
    }
}

TEST (AudioFileSlot, RoundTripsAsEmbeddedWav)
{
    auto slot = slotHolding (5);
    slot.fileName = "loop.wav";
    slot.loopStart = 1;
    slot.loopEnd = 3;

    const auto xml = slot.createXml();
    ASSERT_NE (xml, nullptr);
    // The attribute positions are part of what is checked: FileName comes first and AudioBuffer
    // has index 4.
    EXPECT_EQ (xml->getAttributeName (0), "FileName");
    EXPECT_EQ (xml->getAttributeName (4), "AudioBuffer");

    AudioFileSlot back ("Clip");
    back.loadXml (*xml);
    ASSERT_NE (back.buffer, nullptr);
    EXPECT_EQ (back.fileName, "loop.wav");
    EXPECT_EQ (back.loopStart, 1);
    EXPECT_EQ (back.loopEnd, 3);
    EXPECT_EQ (back.length, 5);
    EXPECT_EQ (back.sampleRate, 48000.0);
    EXPECT_TRUE (testing_support::bitIdentical (*back.buffer, *slot.buffer)) << "32-bit float keeps every sample";

    // A slot without a buffer has nothing to save and gives no element.
    EXPECT_EQ (AudioFileSlot ("Empty").createXml(), nullptr);
}

TEST (AudioFileSlot, MonoClipFillsBothChannels)
{
    // The samples 0.25, 0.5, 0.75 and 1.0 are exact in binary floating point, so plain equality is
    // enough below.
    juce::AudioBuffer<float> mono (1, 4);
    for (int i = 0; i < 4; ++i)
        mono.setSample (0, i, 0.25f * (float) (i + 1));

    AudioFileSlot slot ("Clip");
    slot.loadXml (*element (wavBytes (mono, 44100.0).toBase64Encoding()));

    ASSERT_NE (slot.buffer, nullptr);
    ASSERT_EQ (slot.buffer->getNumChannels(), 2);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (slot.buffer->getSample (0, i), mono.getSample (0, i));
        EXPECT_EQ (slot.buffer->getSample (1, i), mono.getSample (0, i));
    }
    EXPECT_EQ (slot.loopEnd, 3) << "no LoopEnd: Length - 1";
}

TEST (AudioFileSlot, BadDataFollowsTheReadRules)
{
    juce::AudioBuffer<float> clip (2, 4);
    clip.clear();
    const auto wav = wavBytes (clip, 44100.0).toBase64Encoding();
    // JUCE's text form is the byte count, a dot, then the data. Cutting at the dot lets two cases
    // keep the data and lie about the count.
    const auto dot = wav.indexOfChar ('.');

    // Text that does not decode leaves the old clip alone, bytes that decode but are no WAV empty
    // the slot, and a readable WAV replaces the clip.
    enum Outcome { unchanged, empty, loaded };
    // The length column counts only for loaded cases. The WAV holds 4 samples, so a Length of
    // 2000000000 is cut to 4, while -3 or no Length gives a buffer of 0 samples and a loopEnd of
    // -1.
    const struct { const char* what; std::unique_ptr<juce::XmlElement> xml; Outcome outcome; int length; } cases[] = {
        { "no AudioBuffer",       [] { auto x = element (""); x->removeAttribute ("AudioBuffer"); return x; }(), unchanged, 0 },
        { "no size prefix",       element ("abcdef"),                                        unchanged, 0 },
        { "truncated base-64",    element (wav.dropLastCharacters (10)),                     unchanged, 0 },
        { "oversized base-64",    element (wav + "AAAAAAAA"),                                unchanged, 0 },
        { "huge declared size",   element ("2000000000." + wav.substring (dot + 1)),        unchanged, 0 },
        { "negative size",        element ("-5." + wav.substring (dot + 1)),                 unchanged, 0 },
        { "not a WAV",            element (juce::MemoryBlock ("hello world", 11).toBase64Encoding()), empty, 0 },
        { "huge Length",          element (wav, "2000000000"),                               loaded, 4 },
        { "negative Length",      element (wav, "-3"),                                       loaded, 0 },
        { "no Length",            element (wav, nullptr),                                    loaded, 0 },
    };

    for (const auto& c : cases)
    {
        // A fresh three-sample slot for each case: 3 differs from the loaded lengths, 4 and 0, so
        // an untouched clip is recognisable.
        auto slot = slotHolding (3);
        slot.loadXml (*c.xml);

        switch (c.outcome)
        {
            case unchanged: EXPECT_EQ (slot.length, 3) << c.what; ASSERT_NE (slot.buffer, nullptr) << c.what; break;
            case empty:     EXPECT_EQ (slot.buffer, nullptr) << c.what; break;
            case loaded:
                ASSERT_NE (slot.buffer, nullptr) << c.what;
                EXPECT_EQ (slot.length, c.length) << c.what;
                EXPECT_EQ (slot.buffer->getNumSamples(), c.length) << c.what;
                EXPECT_EQ (slot.loopEnd, c.length - 1) << c.what;
                break;
        }
    }
}

TEST (AudioFileSlot, WavHeaderClaimingMoreThanItHoldsReadsOnlyWhatIsThere)
{
    juce::AudioBuffer<float> clip (1, 8);
    for (int i = 0; i < 8; ++i)
        clip.setSample (0, i, 0.5f);
    auto bytes = wavBytes (clip, 44100.0);

    // Claim a data chunk of ~2 GB without adding any data.
    auto* data = static_cast<char*> (bytes.getData());
    // Searches for the chunk instead of assuming a fixed header size. The bound leaves room for
    // the four-byte tag and the four-byte size that is overwritten.
    for (size_t i = 0; i + 8 <= bytes.getSize(); ++i)
    {
        if (std::memcmp (data + i, "data", 4) == 0)
        {
            // Little-endian 0x7f000000, or 2130706432 bytes. The explicit count of 4 is needed
            // because the literal contains zero bytes.
            std::memcpy (data + i + 4, "\x00\x00\x00\x7f", 4);
            break;
        }
    }

    AudioFileSlot slot ("Clip");
    // Length is huge as well, so neither number limits the read and only the bytes present can.
    slot.loadXml (*element (bytes.toBase64Encoding(), "2000000000"));
    ASSERT_NE (slot.buffer, nullptr);
    // A mono 32-bit sample takes four bytes, so the file size divided by four is an upper bound,
    // header included.
    EXPECT_LE (slot.length, (int) (bytes.getSize() / 4));
    EXPECT_EQ (slot.buffer->getSample (0, 7), 0.5f);
}

TEST (AudioFileSlot, TakesOnlyRatesItCanSaveAgain)
{
    juce::AudioBuffer<float> mono (1, 4);
    mono.clear();
    const auto highest = AudioFileSlot::maxSampleRate;

    const struct { const char* what; double rate; bool loads; } cases[] = {
        { "44.1 kHz",             44100.0,       true },
        { "the highest rate",     highest,       true },
        { "one above it",         highest + 1.0, false },
    };

    for (const auto& c : cases)
    {
        auto slot = slotHolding (3);
        slot.loadXml (*element (wavBytes (mono, c.rate).toBase64Encoding()));
        // The slot held a clip before, so a refused rate must drop that clip, not merely skip the
        // new one.
        ASSERT_EQ (slot.buffer != nullptr, c.loads) << c.what;

        if (c.loads)
        {
            AudioFileSlot back ("Clip");
            // Saves and loads once more, because a rate that is accepted must also survive the
            // next save.
            back.loadXml (*slot.createXml());
            ASSERT_NE (back.buffer, nullptr) << c.what;
            EXPECT_EQ (back.sampleRate, c.rate) << c.what;
        }
    }
}

TEST (AudioFileSlot, StateWithAnUnsavableRateSavesWithoutTheClip)
{
    // Found by the state fuzzer: a clip at 805 MHz made the next save overflow the WAV header.
    const char* document = R"xml(<PluginState ><Sample AudioBuffer="60.RkjQFQC...vUAYUQl0Fcf.A...v..D..DwJ.v.QrB..A..B.jEFcgA?...PyLybOMyLS9nYlY5SyLyr("/>=></PluginState>)xml";

    testing_support::Harness h;
    auto& slot = *h.processor->state.audioFileSlots.add (new AudioFileSlot ("Sample"));
    slot = slotHolding (6);
    // The slot made by slotHolding is named "Clip", so the name is set again to match the
    // document's Sample element.
    slot.name = "Sample";

    h.processor->state.loadStateXml (juce::parseXML (document).get());
    EXPECT_EQ (slot.buffer, nullptr);

    juce::MemoryBlock blob;
    h.processor->getStateInformation (blob);
    // Since loading left the slot without a buffer, saving must write no element for it.
    EXPECT_FALSE (blob.toString().contains ("<Sample"));
}

TEST (AudioFileSlot, DocumentWithoutTheElementEmptiesTheSlot)
{
    // Two processors, so slotB can get its audio only through the XML.
    testing_support::Harness a, b;
    auto& slotA = *a.processor->state.audioFileSlots.add (new AudioFileSlot ("Clip"));
    slotA = slotHolding (6);
    auto& slotB = *b.processor->state.audioFileSlots.add (new AudioFileSlot ("Clip"));

    const auto xml = a.processor->state.createStateXml();
    EXPECT_EQ (xml->getChildElement (0)->getTagName(), "Clip") << "slots come first";
    b.processor->state.loadStateXml (xml.get());
    ASSERT_NE (slotB.buffer, nullptr);
    EXPECT_EQ (slotB.length, 6);

    // Here the whole element is absent, which empties the slot; an element that merely lacks
    // AudioBuffer leaves the clip unchanged, as tested above.
    b.processor->state.loadStateXml (juce::parseXML ("<PluginState/>").get());
    EXPECT_EQ (slotB.buffer, nullptr);
}

TEST (BPMAndTimeSignature, TellsListenersOnlyAfterAChange)
{
    struct Recorder : quillon::BPMAndTimeSignature::Listener
    {
        juce::StringArray calls;
        quillon::BPMAndTimeSignature* removeFrom = nullptr;
        // The denominator arrives before the numerator: 3 over 4 at 90 bpm is recorded as "90
        // 4/3".
        void tempoChanged (double bpm, int a, int b) override
        {
            calls.add (juce::String (bpm) + " " + juce::String (a) + "/" + juce::String (b));
            if (removeFrom != nullptr)
                removeFrom->removeListener (this);
        }
    };

    testing_support::Harness h;
    auto& tempo = h.processor->state.tempo;
    EXPECT_EQ (tempo.bpm, 120.0);
    EXPECT_EQ (tempo.timeSigNumerator, 4);
    EXPECT_EQ (tempo.timeSigDenominator, 4);

    Recorder first, second;
    tempo.addListener (&first);
    tempo.addListener (&second);
    // The timer's callback is called directly, so the test needs no running message loop.
    tempo.timerCallback();
    EXPECT_TRUE (first.calls.isEmpty() && second.calls.isEmpty()) << "nothing changed";

    tempo.bpm = 90.0;
    tempo.timeSigNumerator = 3;
    // Writing the fields does not announce anything by itself; the callback goes by this flag.
    tempo.changed = true;
    second.removeFrom = &tempo; // the last added is told first and leaves
    tempo.timerCallback();
    EXPECT_EQ (second.calls.joinIntoString ("|"), "90 4/3");
    // The first listener must still get its call although the second removed itself during the
    // same round.
    EXPECT_EQ (first.calls.joinIntoString ("|"), "90 4/3");
    EXPECT_FALSE (tempo.changed);

    // The flag was cleared by the previous round, so this one must add no call.
    tempo.timerCallback();
    EXPECT_EQ (first.calls.size(), 1);
    // The recorders are destroyed before the harness, so the tempo object must not keep a pointer
    // to this one; the second has already left.
    tempo.removeListener (&first);
}

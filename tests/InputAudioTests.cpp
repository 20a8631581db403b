/*
 * Encodes eight seconds of noise as WAV, FLAC and Ogg Vorbis, opens each file through
 * openInputAudio, and reads it to the end while the file on disk is altered part way through. An
 * untouched file must read completely; one that was cut, overwritten or extended must make a read
 * fail. Each format is encoded once and kept as a pristine copy, which is restored before every
 * change so that changes never add up. The change runs as a callback inside the read loop, after
 * the reader has been opened and has delivered the first second.
 */
#include "tests/ScopedUserRoot.h"
#include "tools/render/InputAudio.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
    constexpr double rate = 48000.0;
    // Gives 384000 frames, so about seven seconds are still to be read when the change comes.
    constexpr int seconds = 8;

    /** Noise, so that every second of the encoded file holds many bytes of its own. */
    bool writeNoise (juce::AudioFormat& format, const juce::File& file, int bits, int quality)
    {
        juce::AudioBuffer<float> noise (2, (int) rate * seconds);
        // A fixed seed, so each run and each format encodes the same samples, all within -0.5 to
        // 0.5.
        juce::Random random (40);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < noise.getNumSamples(); ++i)
                noise.setSample (ch, i, 0.5f * (random.nextFloat() * 2.0f - 1.0f));

        auto stream = file.createOutputStream();
        if (stream == nullptr)
            return false;
        // A writer takes over the stream only when it is created. Until then the unique_ptr owns
        // it and frees it on the early return; after that it has to be released, or both would
        // delete it.
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.get(), rate, 2, bits, {}, quality));
        if (writer == nullptr)
            return false;
        stream.release();
        return writer->writeFromAudioSampleBuffer (noise, 0, noise.getNumSamples());
    }

    /** Reads every frame as the renderer does, calling change once the first second is read; false at the first read that fails. */
    bool readsToTheEnd (juce::AudioFormatReader& reader, const std::function<void()>& change)
    {
        juce::AudioBuffer<float> block (2, 4096);
        // An empty function counts as already done, so it is never called.
        auto changed = change == nullptr;
        for (juce::int64 pos = 0; pos < reader.lengthInSamples; pos += block.getNumSamples())
        {
            // Checked at block starts only: the first one at or past 48000 is 12 * 4096 = 49152.
            if (! changed && pos >= (juce::int64) rate)
            {
                change();
                changed = true;
            }
            // The last block is short: 93 full blocks end at 380928, which leaves 3072 frames.
            const auto n = (int) std::min<juce::int64> (block.getNumSamples(), reader.lengthInSamples - pos);
            if (! reader.read (&block, 0, n, pos, true, true))
                return false;
        }
        return true;
    }

    // The stream opens an existing file without emptying it, so after moving back only these bytes
    // change and the length stays the same.
    void overwrite (const juce::File& file, juce::int64 at, juce::int64 numBytes)
    {
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk() && out.setPosition (at));
        out.writeRepeatedByte (0, (size_t) numBytes);
    }

    // The stream cuts the file at its current position, so the position has to be set first.
    void truncate (const juce::File& file, juce::int64 size)
    {
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk() && out.setPosition (size));
        ASSERT_TRUE (out.truncate().wasOk());
    }

    // A stream on an existing file starts at its end, so no positioning is needed.
    void append (const juce::File& file, int numBytes)
    {
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        out.writeRepeatedByte (0x55, (size_t) numBytes);
    }
}

// JUCE's decoders pad a file that is cut or changed under them with silence and
// report success; the renderer's reads fail instead, whatever the format.
TEST (InputAudio, ReadsFailOnceTheFileChangesDuringTheRender)
{
    const auto folder = testing_support::createUniqueTempFolder ("kt40-input-audio-");
    ASSERT_TRUE (folder.isDirectory());

    struct Format { const char* name; std::function<std::unique_ptr<juce::AudioFormat>()> make; int bits, quality; };
    const Format formats[] = {
        { "wav", [] { return std::make_unique<juce::WavAudioFormat>(); }, 16, 0 },
        { "flac", [] { return std::make_unique<juce::FlacAudioFormat>(); }, 16, 5 },
        { "ogg", [] { return std::make_unique<juce::OggVorbisAudioFormat>(); }, 16, 10 },
    };

    // An empty apply is the control case: nothing changes and every read must succeed.
    struct Change { const char* what; std::function<void (const juce::File&, juce::int64 size)> apply; };
    const Change changes[] = {
        { "nothing", {} },
        { "cut in half", [] (const juce::File& f, juce::int64 size) { truncate (f, size / 2); } },
        { "a stretch zeroed in place", [] (const juce::File& f, juce::int64 size) { overwrite (f, size / 2, 4096); } },
        { "bytes appended", [] (const juce::File& f, juce::int64) { append (f, 100); } },
    };

    for (const auto& format : formats)
    {
        const auto file = folder.getChildFile (juce::String ("noise.") + format.name);
        auto codec = format.make();
        ASSERT_TRUE (writeNoise (*codec, file, format.bits, format.quality)) << format.name;
        const auto size = file.getSize();
        ASSERT_GT (size, 4 * 65536) << format.name << ": too small to change after the first second is read";
        const auto pristine = folder.getChildFile ("pristine");
        ASSERT_TRUE (file.copyFileTo (pristine));

        for (const auto& change : changes)
        {
            SCOPED_TRACE (juce::String (format.name) + ", " + change.what);
            ASSERT_TRUE (pristine.copyFileTo (file));
            // An old time, so that a change in place shows in it however soon it comes.
            ASSERT_TRUE (file.setLastModificationTime (juce::Time (2001, 0, 1, 0, 0)));

            auto opened = openInputAudio (file, file.getFileName(), false);
            ASSERT_NE (opened.reader, nullptr) << opened.error;
            ASSERT_EQ (opened.reader->lengthInSamples, (juce::int64) rate * seconds);

            std::function<void()> afterOneSecond;
            // Stays empty for the control case. A lambda around an empty apply would itself not be
            // empty, and readsToTheEnd would call it and throw.
            if (change.apply != nullptr)
                afterOneSecond = [&] { change.apply (file, size); };

            EXPECT_EQ (readsToTheEnd (*opened.reader, afterOneSecond), change.apply == nullptr);
        }
    }

    folder.deleteRecursively();
}

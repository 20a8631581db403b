// libFuzzer target: audio files as kt40-render and kt40-snapshot open them
// (WAV, RF64, AIFF, AIFF-C, FLAC, Ogg Vorbis; the headers above all).
//
// Each input becomes a file without an extension, so only its content picks
// the reader. It is opened as a cut-off file is by default (refused) and as
// --accept-cut-off opens it, and every frame the reader reports is read.
// After each input: both openings agree, the reader keeps what it promised
// (channels, rate, length, samples in range) and nothing is left in the folder
// but the input itself.

#include "tests/ScopedUserRoot.h"
#include "tools/render/InputAudio.h"
#include "tools/render/PcmFileReader.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace
{
    struct Fixture
    {
        Fixture()
            : folder (testing_support::createUniqueTempFolder ("kt40-fuzz-audio-")),
              input (folder.getChildFile ("input"))
        {
        }

        juce::File folder, input;
        juce::AudioBuffer<float> block { 2, 4096 };
    };

    Fixture* fixture = nullptr;

    [[noreturn]] void finding (const char* what, const juce::String& detail = {})
    {
        std::fprintf (stderr, "\n==== Audio reader: %s %s\n", what, detail.toRawUTF8());
        std::abort();
    }

    /** Reads every frame the reader announces, as the renderer does, and checks the samples. */
    void readAll (juce::AudioFormatReader& reader)
    {
        if (reader.numChannels < 1 || reader.numChannels > 2
            || ! (reader.sampleRate >= lowestInputRate && reader.sampleRate <= highestInputRate)
            || reader.lengthInSamples < 0)
            finding ("an accepted file breaks the promised shape",
                     juce::String (reader.numChannels) + " ch, " + juce::String (reader.sampleRate) + " Hz, "
                         + juce::String (reader.lengthInSamples) + " frames");

        // Integer samples (and FLAC) stay within full scale; Ogg Vorbis may overshoot a little but stays finite.
        const auto* pcm = dynamic_cast<const PcmFileReader*> (&reader);
        const auto storesFloats = pcm != nullptr && pcm->storesFloats();
        const auto isOgg = reader.getFormatName() == juce::OggVorbisAudioFormat().getFormatName();

        auto& block = fixture->block;
        const auto channels = (int) reader.numChannels;

        for (juce::int64 pos = 0; pos < reader.lengthInSamples; pos += block.getNumSamples())
        {
            const auto n = (int) std::min<juce::int64> (block.getNumSamples(), reader.lengthInSamples - pos);
            if (! reader.read (&block, 0, n, pos, true, channels > 1))
                finding ("a read within the announced length failed at frame", juce::String (pos));

            if (storesFloats)
                continue;

            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < n; ++i)
                    if (const auto x = block.getSample (ch, i); ! std::isfinite (x) || (! isOgg && std::abs (x) > 1.0f))
                        finding ("a sample out of range:", juce::String (x));
        }
    }
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fixture = new Fixture();
    if (! fixture->folder.isDirectory())
        finding ("no temporary folder");
    std::atexit ([] { fixture->folder.deleteRecursively(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > (1 << 20))
        return 0;

    auto& input = fixture->input;
    {
        // Not replaceWithData: it deletes the file for an empty input.
        juce::FileOutputStream out (input);
        if (! out.openedOk() || ! out.setPosition (0) || out.truncate().failed() || ! out.write (data, size))
            finding ("cannot write the input file");
    }

    const auto strict = openInputAudio (input, "input", false);
    auto lenient = openInputAudio (input, "input", true);

    if ((strict.reader == nullptr) == strict.error.isEmpty() || (lenient.reader == nullptr) == lenient.error.isEmpty())
        finding ("a reader and an error at once, or neither");
    if (strict.error.isNotEmpty() && ! strict.error.startsWith ("cannot read 'input': "))
        finding ("a message without its cause:", strict.error);
    if (strict.reader != nullptr && (lenient.reader == nullptr || lenient.reader->lengthInSamples != strict.reader->lengthInSamples))
        finding ("accepting a cut-off file changed an intact one");

    if (lenient.reader != nullptr)
        readAll (*lenient.reader);

    lenient.reader.reset();
    // Hidden files count too: a tool's temporary files are hidden.
    if (fixture->folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*") != 1)
        finding ("files left behind in the input's folder");

    return 0;
}

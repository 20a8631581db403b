#include "InputAudio.h"
#include "FlacCheck.h"
#include "OggVorbisCheck.h"
#include "PcmFileReader.h"
#include "SystemError.h"

#include "framework/FileDescriptors.h"

#include <cerrno>
#include <cstring>

namespace
{
    const char* const cutOffHint = "; --accept-cut-off renders what is there";

    enum class Compressed { none, flac, oggVorbis };

    Compressed sniff (juce::InputStream& in)
    {
        char magic[4] {};
        if (! in.setPosition (0) || in.read (magic, 4) != 4)
            return Compressed::none;

        // libFLAC skips an ID3v2 tag in front of the stream.
        if (std::memcmp (magic, "fLaC", 4) == 0 || std::memcmp (magic, "ID3", 3) == 0)
            return Compressed::flac;
        if (std::memcmp (magic, "OggS", 4) == 0)
            return Compressed::oggVorbis;
        return Compressed::none;
    }

    juce::String unsupportedChannels (unsigned int count)
    {
        return "it has " + juce::String (count) + " channels; only mono and stereo are supported";
    }

    juce::String checkShape (const juce::AudioFormatReader& reader)
    {
        if (reader.numChannels != 1 && reader.numChannels != 2)
            return unsupportedChannels (reader.numChannels);

        if (! (reader.sampleRate >= lowestInputRate && reader.sampleRate <= highestInputRate))
            return "its sample rate of " + juce::String (reader.sampleRate) + " Hz is not supported (from "
                   + juce::String ((int) lowestInputRate) + " to " + juce::String ((int) highestInputRate) + " Hz)";

        return {};
    }

    InputAudio openPcm (std::unique_ptr<juce::FileInputStream> stream, const PcmLayout& layout, bool acceptCutOff)
    {
        InputAudio result;
        result.reader = std::make_unique<PcmFileReader> (stream.release(), layout);

        if (auto shape = checkShape (*result.reader); shape.isNotEmpty())
            result.error = shape;
        else if (layout.presentFrames < layout.announcedFrames && ! acceptCutOff)
            result.error = "it is cut off after " + juce::String (layout.presentFrames) + " of "
                           + juce::String (layout.announcedFrames) + " samples" + cutOffHint;
        return result;
    }

    InputAudio openCompressed (std::unique_ptr<juce::FileInputStream> stream, Compressed kind,
                               const juce::File& file, bool acceptCutOff)
    {
        InputAudio result;
        const auto isFlac = kind == Compressed::flac;
        const auto name = isFlac ? "FLAC" : "Ogg Vorbis";
        std::unique_ptr<juce::AudioFormat> format;
        if (isFlac)
            format = std::make_unique<juce::FlacAudioFormat>();
        else
            format = std::make_unique<juce::OggVorbisAudioFormat>();

        result.reader.reset (format->createReaderFor (stream.release(), true));
        if (result.reader == nullptr)
        {
            result.error = juce::String ("its ") + name + " header is damaged or holds no audio stream";
            return result;
        }

        if (auto shape = checkShape (*result.reader); shape.isNotEmpty())
        {
            result.error = shape;
            return result;
        }

        const auto damage = isFlac ? findFlacDamage (file) : findOggVorbisDamage (file);

        if (damage.problem.isNotEmpty() && ! (damage.cutOff && acceptCutOff))
            result.error = damage.problem + (damage.cutOff ? cutOffHint : "");
        else
            result.reader->lengthInSamples = damage.intactFrames;   // what decoded, not what the header says

        return result;
    }
}

InputAudio openInputAudio (const juce::File& file, const juce::String& shownName, bool acceptCutOff)
{
    auto result = [&]() -> InputAudio
    {
        quillon::descriptor::Status info {};
        if (quillon::descriptor::status (file, info) != 0)
            return { {}, describeSystemError (errno) };
        if (quillon::descriptor::isFolder (info))
            return { {}, "it is a folder" };
        if (! quillon::descriptor::isRegular (info))
            return { {}, "it is not a regular file" };

        auto stream = std::make_unique<juce::FileInputStream> (file);
        if (stream->failedToOpen())
            return { {}, stream->getStatus().getErrorMessage().toLowerCase() };

        if (const auto header = readPcmHeader (*stream); header.recognised)
        {
            // Many channels overflow a WAV frame's size field; the count is the real cause.
            if (header.layout.numChannels > 2)
                return { {}, unsupportedChannels (header.layout.numChannels) };
            if (header.error.isNotEmpty())
                return { {}, header.error };
            return openPcm (std::move (stream), header.layout, acceptCutOff);
        }

        if (const auto kind = sniff (*stream); kind != Compressed::none)
        {
            stream->setPosition (0);
            return openCompressed (std::move (stream), kind, file, acceptCutOff);
        }

        return { {}, "not a WAV, AIFF, FLAC or Ogg Vorbis file" };
    }();

    if (result.error.isNotEmpty())
    {
        result.reader.reset();
        result.error = "cannot read '" + shownName + "': " + result.error;
    }
    return result;
}

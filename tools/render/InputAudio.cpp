/*
 * Opens an input file for rendering, or says in one line why it cannot. openInputAudio() checks
 * what kind of file it is, notes its state, and tries the PCM header before sniffing for other
 * formats. PCM goes to openPcm(), whose reader watches the file against the noted state; FLAC and
 * Ogg Vorbis go to openCompressed(), which checks the whole file and then decodes it again through
 * a verifying stream. The helpers return bare reasons, and the file's name is added in one place
 * at the end.
 */
#include "InputAudio.h"
#include "FileIdentity.h"
#include "FlacCheck.h"
#include "OggVorbisCheck.h"
#include "PcmFileReader.h"
#include "SniffedFormat.h"
#include "SystemError.h"
#include "VerifiedReader.h"

#include "framework/FileDescriptors.h"

#include <cerrno>

namespace
{
    // Added only to cut-off messages, the one fault the option can overrule.
    const char* const cutOffHint = "; --accept-cut-off renders what is there";

    InputAudio refusal (const juce::String& why)
    {
        InputAudio result;
        result.error = why;
        return result;
    }

    juce::String unsupportedChannels (unsigned int count)
    {
        return "it has " + juce::String (count) + " channels; only mono and stereo are supported";
    }

    juce::String checkShape (const juce::AudioFormatReader& reader)
    {
        if (reader.numChannels != 1 && reader.numChannels != 2)
            return unsupportedChannels (reader.numChannels);

        // Both limits are included. Written as a negated range so that a NaN rate, which fails
        // every comparison, is refused too.
        if (! (reader.sampleRate >= lowestInputRate && reader.sampleRate <= highestInputRate))
            return "its sample rate of " + juce::String (reader.sampleRate) + " Hz is not supported (from "
                   + juce::String ((int) lowestInputRate) + " to " + juce::String ((int) highestInputRate) + " Hz)";

        return {};
    }

    InputAudio openPcm (std::unique_ptr<juce::FileInputStream> stream, const PcmLayout& layout, bool acceptCutOff,
                        const juce::File& file, const FileState& state)
    {
        InputAudio result;
        // release() hands the stream over, so from here on it belongs to the reader.
        auto reader = std::make_unique<PcmFileReader> (stream.release(), layout);
        // The state dates from before the header was read, so a change since then is noticed as
        // well.
        reader->watch (file, state);
        result.reader = std::move (reader);

        // The shape goes first, so a file that could not be rendered anyway gets no hint about
        // accepting the cut. With 400 of 1000 frames present, the file is refused unless
        // acceptCutOff is set. The reader left beside an error is dropped by openInputAudio().
        if (auto shape = checkShape (*result.reader); shape.isNotEmpty())
            result.error = shape;
        else if (layout.presentFrames < layout.announcedFrames && ! acceptCutOff)
            result.error = "it is cut off after " + juce::String (layout.presentFrames) + " of "
                           + juce::String (layout.announcedFrames) + " samples" + cutOffHint;
        return result;
    }

    InputAudio openCompressed (SniffedFormat::Kind kind, const juce::File& file, bool acceptCutOff)
    {
        InputAudio result;
        const auto isFlac = kind == SniffedFormat::Kind::flac;
        const auto name = isFlac ? "FLAC" : "Ogg Vorbis";
        std::unique_ptr<juce::AudioFormat> format;
        if (isFlac)
            format = std::make_unique<juce::FlacAudioFormat>();
        else
            format = std::make_unique<juce::OggVorbisAudioFormat>();

        // The true makes the format delete the stream when no reader can be made; otherwise the
        // reader owns it.
        auto open = [&] (juce::InputStream* source) { return std::unique_ptr<juce::AudioFormatReader> (format->createReaderFor (source, true)); };

        // The header first, so a file that is not audio is refused before anything reads it whole.
        if (auto probe = open (new juce::FileInputStream (file)); probe == nullptr)
        {
            result.error = juce::String ("its ") + name + " header is damaged or holds no audio stream";
            return result;
        }
        else if (auto shape = checkShape (*probe); shape.isNotEmpty())
        {
            result.error = shape;
            return result;
        }

        // The file is checked whole before the render decodes it again; the render
        // reads only bytes that match what was checked.
        FileFingerprint fingerprint;
        // Taken before the check, so a file altered during or after the check no longer matches
        // when the render reads it.
        if (! takeFingerprint (file, fingerprint))
        {
            result.error = "it cannot be read to its end";
            return result;
        }

        const auto damage = isFlac ? findFlacDamage (file) : findOggVorbisDamage (file);

        // acceptCutOff excuses a missing end and nothing else; other damage is refused either way.
        if (damage.problem.isNotEmpty() && ! (damage.cutOff && acceptCutOff))
        {
            result.error = damage.problem + (damage.cutOff ? cutOffHint : "");
            return result;
        }

        // A plain pointer is kept because the decoder takes ownership, while the stream must still
        // be asked whether it failed.
        auto* source = new VerifiedInputStream (file, std::move (fingerprint));
        auto decoder = open (source);
        // The order matters: without a decoder the stream has already been deleted, and source
        // must not be touched.
        if (decoder == nullptr || source->failed())
        {
            result.error = "it changed while it was being checked";
            return result;
        }

        result.reader = std::make_unique<VerifiedReader> (std::move (decoder), *source);
        // If the header says 88200 samples and 44100 decoded, the render ends at 44100.
        result.reader->lengthInSamples = damage.intactFrames;   // what decoded, not what the header says
        return result;
    }
}

InputAudio openInputAudio (const juce::File& file, const juce::String& shownName, bool acceptCutOff)
{
    // Called on the spot, so each check can return early and still pass through the naming step
    // below.
    auto result = [&]() -> InputAudio
    {
        quillon::descriptor::Status info {};
        // errno is read at once, before another call can overwrite it.
        if (quillon::descriptor::status (file, info) != 0)
            return refusal (describeSystemError (errno));
        // Asked ahead of the next test, which would refuse a folder too but with a vaguer message.
        if (quillon::descriptor::isFolder (info))
            return refusal ("it is a folder");
        // A pipe or device could block, and cannot be read a second time from its start.
        if (! quillon::descriptor::isRegular (info))
            return refusal ("it is not a regular file");

        // Taken before anything is read, so a change from here on fails the reads.
        FileState state;
        if (! readFileState (file, state))
            return refusal (describeSystemError (errno));

        auto stream = std::make_unique<juce::FileInputStream> (file);
        if (stream->failedToOpen())
            return refusal (stream->getStatus().getErrorMessage().toLowerCase());

        // A recognised header settles the matter: if it is faulty the file is refused, not sniffed
        // for another format.
        if (const auto header = readPcmHeader (*stream); header.recognised)
        {
            // Many channels overflow a WAV frame's size field; the count is the real cause.
            if (header.layout.numChannels > 2)
                return refusal (unsupportedChannels (header.layout.numChannels));
            if (header.error.isNotEmpty())
                return refusal (header.error);
            auto pcm = openPcm (std::move (stream), header.layout, acceptCutOff, file, state);
            pcm.warning = header.warning;
            return pcm;
        }

        const auto sniffed = sniffFormat (*stream);
        // Unsupported means a format that was identified, so its description serves as the reason;
        // unknown falls through to the general message.
        if (sniffed.kind == SniffedFormat::Kind::unsupported)
            return refusal (sniffed.description);
        // The file is passed rather than the stream, because it is opened afresh for the probe,
        // the check and the render.
        if (sniffed.kind != SniffedFormat::Kind::unknown)
            return openCompressed (sniffed.kind, file, acceptCutOff);

        return refusal ("not a WAV, AIFF, FLAC or Ogg Vorbis file");
    }();

    if (result.error.isNotEmpty())
    {
        // A result with an error never carries a reader, whichever helper it came from.
        result.reader.reset();
        result.error = "cannot read '" + shownName + "': " + result.error;
    }
    else if (result.warning.isNotEmpty())
    {
        result.warning = "'" + shownName + "': " + result.warning;
    }
    return result;
}

/*
 * Decodes a FLAC file from start to end, discards the audio and condenses what the decoder
 * reported into one verdict. The callbacks share a Scan, which collects what the header announces,
 * what the frames hold and when errors occur; findFlacDamage() evaluates it once the decoder has
 * finished. The verdicts are tried in a fixed order, because one fault often brings others with
 * it.
 */
#include "FlacCheck.h"

#include <FLAC/stream_decoder.h>

#include <memory>

namespace
{
    /** Channels, bits and rate, as STREAMINFO announces them or a frame holds them. */
    struct Shape
    {
        unsigned int channels = 0, bits = 0, rate = 0;

        bool operator!= (const Shape& o) const { return channels != o.channels || bits != o.bits || rate != o.rate; }

        juce::String describe() const
        {
            return juce::String (bits) + "-bit, " + juce::String (channels) + (channels == 1 ? " channel, " : " channels, ")
                   + juce::String (rate) + " Hz";
        }
    };

    struct Scan
    {
        // The first two count samples per channel, and announced is 0 when the header leaves the
        // total open; lastFrameEnd is a position in bytes.
        FLAC__uint64 announced = 0, decoded = 0, lastFrameEnd = 0;
        unsigned int maxFrameBytes = 0;
        bool damaged = false, decodedAfterDamage = false;
        Shape header;
        // The first frame that disagrees with STREAMINFO: readers trust the header, so its audio would come out wrong.
        bool mismatch = false;
        Shape mismatchedFrame;
    };

    FLAC__StreamDecoderWriteStatus onFrame (const FLAC__StreamDecoder* decoder, const FLAC__Frame* frame,
                                            const FLAC__int32* const[], void* data)
    {
        auto& scan = *static_cast<Scan*> (data);
        const Shape shape { frame->header.channels, frame->header.bits_per_sample, frame->header.sample_rate };
        // Only the first disagreement is kept for the message. The header must have been seen by
        // now, which holds as STREAMINFO comes ahead of the frames.
        if (! scan.mismatch && shape != scan.header)
        {
            scan.mismatch = true;
            scan.mismatchedFrame = shape;
        }

        scan.decoded += frame->header.blocksize;
        // damaged is never cleared, so a good frame after an error shows that the fault lies in
        // the middle of the file and not at its end.
        scan.decodedAfterDamage = scan.damaged;
        FLAC__stream_decoder_get_decode_position (decoder, &scan.lastFrameEnd);
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    void onMetadata (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* scan)
    {
        if (metadata->type == FLAC__METADATA_TYPE_STREAMINFO)
        {
            const auto& info = metadata->data.stream_info;
            auto& s = *static_cast<Scan*> (scan);
            s.announced = info.total_samples;
            s.maxFrameBytes = info.max_framesize;
            s.header = { info.channels, info.bits_per_sample, info.sample_rate };
        }
    }

    void onError (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* scan)
    {
        // Just noted: the decoder looks for the next frame by itself, and whether one follows
        // decides between a cut and damage.
        static_cast<Scan*> (scan)->damaged = true;
    }

    struct DecoderDeleter
    {
        void operator() (FLAC__StreamDecoder* d) const { FLAC__stream_decoder_delete (d); }
    };
}

StreamDamage findFlacDamage (const juce::File& flac)
{
    StreamDamage result;
    std::unique_ptr<FLAC__StreamDecoder, DecoderDeleter> decoder (FLAC__stream_decoder_new());
    if (decoder == nullptr)
    {
        result.problem = "out of memory";
        return result;
    }

    Scan scan;
    // Off by default, and it has to be set before the decoder is initialised.
    FLAC__stream_decoder_set_md5_checking (decoder.get(), true);

    if (FLAC__stream_decoder_init_file (decoder.get(), flac.getFullPathName().toRawUTF8(),
                                        onFrame, onMetadata, onError, &scan) != FLAC__STREAM_DECODER_INIT_STATUS_OK)
    {
        result.problem = "cannot open it";
        return result;
    }

    const auto decodedToEnd = FLAC__stream_decoder_process_until_end_of_stream (decoder.get()) != 0;
    // finish() is where the decoder compares the MD5 signature.
    const auto signatureMatches = FLAC__stream_decoder_finish (decoder.get()) != 0;

    // Set whatever the verdict, since a caller that accepts a cut-off file needs the length that
    // is really there.
    result.intactFrames = (juce::int64) scan.decoded;
    // With no announced total, nothing can be known to be missing.
    const auto missing = scan.announced != 0 && scan.decoded < scan.announced;
    // A file that stops inside its last frame: nothing but that one partial frame after good ones.
    const auto tail = (FLAC__uint64) juce::jmax ((juce::int64) 0, flac.getSize() - (juce::int64) scan.lastFrameEnd);
    // With frames of at most 10000 bytes, 4000 bytes after the last good frame are a partial
    // frame, while 50000 bytes are more than one and count as damage. If the header gives no
    // largest frame, 1 MiB is the limit.
    const auto endsInsideAFrame = tail < (scan.maxFrameBytes > 0 ? scan.maxFrameBytes : (1u << 20));

    // Comes first, because a wrong header makes the sample count and the signature meaningless as
    // well.
    if (scan.mismatch)
    {
        result.problem = "damaged FLAC header: it announces " + scan.header.describe() + " audio, its frames hold "
                         + scan.mismatchedFrame.describe();
    }
    else if (missing && ! scan.decodedAfterDamage && (! scan.damaged || endsInsideAFrame))
    {
        // Samples are missing, no good frame followed an error, and at most a partial frame was
        // left over. This is the one verdict that sets cutOff, which lets a caller go on with the
        // file.
        result.problem = "it is cut off after " + juce::String ((juce::int64) scan.decoded) + " of "
                         + juce::String ((juce::int64) scan.announced) + " samples";
        result.cutOff = true;
    }
    else if (! decodedToEnd || scan.damaged)
    {
        // Missing samples also end up here when the errors lie in the middle or too much
        // undecodable data follows.
        result.problem = "damaged FLAC data";
    }
    else if (scan.announced != 0 && scan.decoded != scan.announced)
    {
        // Only a surplus gets this far, as a shortfall without errors has already been taken as a
        // cut.
        result.problem = "the FLAC stream ends after " + juce::String ((juce::int64) scan.decoded) + " of "
                         + juce::String ((juce::int64) scan.announced) + " samples";
    }
    else if (! signatureMatches)
    {
        // Last, since an incomplete or damaged decode fails the signature too and the earlier
        // messages say more.
        result.problem = "the decoded FLAC audio does not match its MD5 signature";
    }

    return result;
}

#include "FlacCheck.h"

#include <FLAC/stream_decoder.h>

#include <memory>

namespace
{
    struct Scan
    {
        FLAC__uint64 announced = 0, decoded = 0;
        bool damaged = false;
    };

    FLAC__StreamDecoderWriteStatus onFrame (const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                            const FLAC__int32* const[], void* scan)
    {
        static_cast<Scan*> (scan)->decoded += frame->header.blocksize;
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    void onMetadata (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* scan)
    {
        if (metadata->type == FLAC__METADATA_TYPE_STREAMINFO)
            static_cast<Scan*> (scan)->announced = metadata->data.stream_info.total_samples;
    }

    void onError (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* scan)
    {
        static_cast<Scan*> (scan)->damaged = true;
    }

    struct DecoderDeleter
    {
        void operator() (FLAC__StreamDecoder* d) const { FLAC__stream_decoder_delete (d); }
    };
}

juce::String findFlacDamage (const juce::File& flac)
{
    std::unique_ptr<FLAC__StreamDecoder, DecoderDeleter> decoder (FLAC__stream_decoder_new());
    if (decoder == nullptr)
        return "out of memory";

    Scan scan;
    FLAC__stream_decoder_set_md5_checking (decoder.get(), true);

    if (FLAC__stream_decoder_init_file (decoder.get(), flac.getFullPathName().toRawUTF8(),
                                        onFrame, onMetadata, onError, &scan) != FLAC__STREAM_DECODER_INIT_STATUS_OK)
        return "cannot open it";

    const auto decodedToEnd = FLAC__stream_decoder_process_until_end_of_stream (decoder.get()) != 0;
    // finish() is where the decoder compares the MD5 signature.
    const auto signatureMatches = FLAC__stream_decoder_finish (decoder.get()) != 0;

    if (! decodedToEnd || scan.damaged)
        return "damaged FLAC data";

    if (scan.announced != 0 && scan.decoded != scan.announced)
        return "the FLAC stream ends after " + juce::String ((juce::int64) scan.decoded) + " of "
               + juce::String ((juce::int64) scan.announced) + " samples";

    if (! signatureMatches)
        return "the decoded FLAC audio does not match its MD5 signature";

    return {};
}

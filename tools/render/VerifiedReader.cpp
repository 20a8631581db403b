/*
 * Passes reads on to a decoder and reports failure once the verified stream beneath it has failed,
 * even if the decoder claims success.
 */
#include "VerifiedReader.h"

// The base class gets no stream because the decoder owns it. The base is initialised first, so d
// is still valid for getFormatName().
VerifiedReader::VerifiedReader (std::unique_ptr<juce::AudioFormatReader> d, const VerifiedInputStream& s)
    : juce::AudioFormatReader (nullptr, d->getFormatName()), decoder (std::move (d)), source (s)
{
    sampleRate = decoder->sampleRate;
    bitsPerSample = decoder->bitsPerSample;
    lengthInSamples = decoder->lengthInSamples;
    numChannels = decoder->numChannels;
    usesFloatingPointData = decoder->usesFloatingPointData;
    metadataValues = decoder->metadataValues;
}

bool VerifiedReader::readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                                  juce::int64 startSampleInFile, int numSamples)
{
    // The decoder never reads past the frames this reader offers, even when its header announced more.
    decoder->lengthInSamples = lengthInSamples;
    const auto decoded = decoder->readSamples (destChannels, numDestChannels, startOffsetInDestBuffer,
                                               startSampleInFile, numSamples);
    // Asked after decoding, because this very read may have met the change.
    return decoded && ! source.failed();
}

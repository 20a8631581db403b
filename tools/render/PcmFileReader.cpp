#include "PcmFileReader.h"

#include <cstring>

namespace
{
    using juce::uint8;
    using juce::uint32;
    using juce::uint64;

    template <int bytes, bool bigEndian>
    uint64 assemble (const uint8* p) noexcept
    {
        uint64 u = 0;
        for (int i = 0; i < bytes; ++i)
            u |= (uint64) p[bigEndian ? i : bytes - 1 - i] << (8 * (bytes - 1 - i));
        return u;
    }

    template <int bytes, bool bigEndian, bool isUnsigned>
    float integerSample (const uint8* p) noexcept
    {
        auto u = (uint32) assemble<bytes, bigEndian> (p);
        if constexpr (isUnsigned)
            u ^= 0x80u;
        // Left-aligned in 32 bits, then scaled as JUCE's own readers scale.
        const auto v = (juce::int32) (u << (32 - 8 * bytes));
        return (float) v * (1.0f / 2147483648.0f);
    }

    template <bool bigEndian>
    float float32Sample (const uint8* p) noexcept
    {
        const auto u = (uint32) assemble<4, bigEndian> (p);
        float f;
        std::memcpy (&f, &u, sizeof (f));
        return f;
    }

    template <bool bigEndian>
    float float64Sample (const uint8* p) noexcept
    {
        const auto u = assemble<8, bigEndian> (p);
        double d;
        std::memcpy (&d, &u, sizeof (d));
        // Out of float's range the conversion is undefined; saturate to infinity.
        if (std::abs (d) > (double) std::numeric_limits<float>::max())
            return d > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
        return (float) d;
    }

    using SampleDecoder = float (*) (const uint8*) noexcept;

    template <bool bigEndian>
    SampleDecoder decoderFor (const PcmLayout& l)
    {
        if (l.isFloat)
            return l.bytesPerSample == 8 ? float64Sample<bigEndian> : float32Sample<bigEndian>;

        switch (l.bytesPerSample)
        {
            case 1:  return l.isUnsigned ? integerSample<1, bigEndian, true> : integerSample<1, bigEndian, false>;
            case 2:  return integerSample<2, bigEndian, false>;
            case 3:  return integerSample<3, bigEndian, false>;
            default: return integerSample<4, bigEndian, false>;
        }
    }
}

PcmFileReader::PcmFileReader (juce::InputStream* source, const PcmLayout& l)
    : juce::AudioFormatReader (source, l.formatName),
      layout (l),
      framesPerChunk ((int) std::max<juce::int64> (1, 65536 / std::max<juce::int64> (1, l.frameBytes())))
{
    sampleRate = l.sampleRate;
    numChannels = l.numChannels;
    bitsPerSample = l.bitsPerSample;
    lengthInSamples = l.presentFrames;
    usesFloatingPointData = true;
    chunk.malloc ((size_t) framesPerChunk * (size_t) std::max<juce::int64> (1, l.frameBytes()));
}

bool PcmFileReader::readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                                 juce::int64 startSampleInFile, int numSamples)
{
    clearSamplesBeyondAvailableLength (destChannels, numDestChannels, startOffsetInDestBuffer,
                                       startSampleInFile, numSamples, lengthInSamples);
    if (numSamples <= 0)
        return true;

    const auto frameBytes = (int) layout.frameBytes();
    const auto decode = layout.bigEndian ? decoderFor<true> (layout) : decoderFor<false> (layout);

    if (! input->setPosition (layout.dataStart + startSampleInFile * frameBytes))
        return false;

    auto destAt = [&] (int ch) { return reinterpret_cast<float*> (destChannels[ch]) + startOffsetInDestBuffer; };

    // Channels the file does not have stay silent, as with JUCE's readers.
    for (int ch = (int) numChannels; ch < numDestChannels; ++ch)
        if (destChannels[ch] != nullptr)
            juce::FloatVectorOperations::clear (destAt (ch), numSamples);

    const auto numDest = std::min (numDestChannels, (int) numChannels);

    while (numSamples > 0)
    {
        const auto n = std::min (numSamples, framesPerChunk);
        const auto wanted = n * frameBytes;

        if (input->read (chunk.get(), wanted) != wanted)
        {
            // The file shrank or could not be read: no silence in place of the missing part.
            for (int ch = 0; ch < numDest; ++ch)
                if (destChannels[ch] != nullptr)
                    juce::FloatVectorOperations::clear (destAt (ch), numSamples);
            return false;
        }

        for (int ch = 0; ch < numDest; ++ch)
        {
            if (destChannels[ch] == nullptr)
                continue;

            auto* d = destAt (ch);
            const auto* s = chunk.get() + (size_t) ch * (size_t) layout.bytesPerSample;
            for (int i = 0; i < n; ++i)
                d[i] = decode (s + (size_t) i * (size_t) frameBytes);
        }

        startOffsetInDestBuffer += n;
        numSamples -= n;
    }

    return true;
}

/*
 * Reads uncompressed interleaved audio as float, whatever its sample type and byte order.
 * readSamples fetches bytes in chunks, withDecoder picks the decoder that suits the layout, and a
 * lambda runs it over each wanted channel. After watch has been called, reads also compare the
 * file's state with the remembered one now and then, and fail if it differs. Position and chunk
 * are shared state, so one reader must not be used by two threads at once.
 */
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
        using B = juce::ByteOrder;
        if constexpr (bytes == 1) return p[0];
        if constexpr (bytes == 2) return bigEndian ? B::bigEndianShort (p) : B::littleEndianShort (p);
        // The mask leaves just the 24 data bits, without any sign extension above them.
        if constexpr (bytes == 3) return (uint32) (bigEndian ? B::bigEndian24Bit (p) : B::littleEndian24Bit (p)) & 0xffffffu;
        if constexpr (bytes == 4) return bigEndian ? B::bigEndianInt (p) : B::littleEndianInt (p);
        if constexpr (bytes == 8) return bigEndian ? B::bigEndianInt64 (p) : B::littleEndianInt64 (p);
    }

    template <int bytes, bool bigEndian, bool isUnsigned>
    struct IntegerSample
    {
        float operator() (const uint8* p) const noexcept
        {
            // A 16-bit sample of 0x4000 is shifted to 0x40000000 and scaled to 0.5. The shift also
            // puts the sample's sign bit in bit 31, so the cast gives negative values without a
            // separate sign extension.
            auto u = (uint32) assemble<bytes, bigEndian> (p);
            // Unsigned bytes have their silence at 0x80. Flipping the top bit makes them signed:
            // 0x80 becomes 0 and 0x00 becomes -1.0. This mask suits one-byte samples only.
            if constexpr (isUnsigned)
                u ^= 0x80u;
            // Left-aligned in 32 bits, then scaled as JUCE's own readers scale.
            const auto v = (juce::int32) (u << (32 - 8 * bytes));
            return (float) v * (1.0f / 2147483648.0f);
        }
    };

    template <bool bigEndian>
    struct Float32Sample
    {
        float operator() (const uint8* p) const noexcept
        {
            const auto u = (uint32) assemble<4, bigEndian> (p);
            float f;
            // Copies the bit pattern, as a cast would convert the number. Infinities and NaNs in
            // the file pass through unchanged.
            std::memcpy (&f, &u, sizeof (f));
            return f;
        }
    };

    template <bool bigEndian>
    struct Float64Sample
    {
        float operator() (const uint8* p) const noexcept
        {
            const auto u = assemble<8, bigEndian> (p);
            double d;
            std::memcpy (&d, &u, sizeof (d));
            // Out of float's range the conversion is undefined; saturate to infinity.
            if (std::abs (d) > (double) std::numeric_limits<float>::max())
                return d > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
            return (float) d;
        }
    };

    /** Calls fn with the decoder of the layout's sample kind, so the loop inside is compiled for each. */
    template <bool bigEndian, typename Fn>
    void withDecoder (const PcmLayout& l, Fn&& fn)
    {
        // Any float size other than 8 bytes is decoded as 4, and any integer size other than 1 to
        // 3 as 4, so the layout must hold only sizes handled here. isUnsigned counts for single
        // bytes alone.
        if (l.isFloat)
        {
            if (l.bytesPerSample == 8) fn (Float64Sample<bigEndian>{});
            else                       fn (Float32Sample<bigEndian>{});
            return;
        }

        switch (l.bytesPerSample)
        {
            case 1:  if (l.isUnsigned) fn (IntegerSample<1, bigEndian, true>{});
                     else              fn (IntegerSample<1, bigEndian, false>{});
                     break;
            case 2:  fn (IntegerSample<2, bigEndian, false>{}); break;
            case 3:  fn (IntegerSample<3, bigEndian, false>{}); break;
            default: fn (IntegerSample<4, bigEndian, false>{}); break;
        }
    }
}

// The base class takes ownership of source. A chunk holds as many whole frames as fit in 65536
// bytes, but at least one: 24-bit stereo has 6 bytes a frame, so 10922 frames.
PcmFileReader::PcmFileReader (juce::InputStream* source, const PcmLayout& l)
    : juce::AudioFormatReader (source, l.formatName),
      layout (l),
      framesPerChunk ((int) std::max<juce::int64> (1, 65536 / std::max<juce::int64> (1, l.frameBytes())))
{
    sampleRate = l.sampleRate;
    numChannels = l.numChannels;
    bitsPerSample = l.bitsPerSample;
    // The frames really present set the length, so readSamples treats everything beyond them as
    // past the end.
    lengthInSamples = l.presentFrames;
    // Tells callers that the int pointers given to readSamples receive floats, for integer files
    // too; bitsPerSample still describes the layout.
    usesFloatingPointData = true;
    chunk.malloc ((size_t) framesPerChunk * (size_t) std::max<juce::int64> (1, l.frameBytes()));
}

void PcmFileReader::watch (const juce::File& f, const FileState& state)
{
    watched = f;
    watchedState = state;
}

bool PcmFileReader::stillTheSameFile()
{
    FileState now;
    // Without a watched file there is nothing to compare and the answer is true. A state that
    // cannot be read counts as a change.
    return watched == juce::File() || (readFileState (watched, now) && now == watchedState);
}

bool PcmFileReader::readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                                 juce::int64 startSampleInFile, int numSamples)
{
    // Zeroes the part of the request past the end and shortens numSamples to match. A read wholly
    // past the end therefore succeeds without touching the file.
    clearSamplesBeyondAvailableLength (destChannels, numDestChannels, startOffsetInDestBuffer,
                                       startSampleInFile, numSamples, lengthInSamples);
    if (numSamples <= 0)
        return true;

    const auto frameBytes = (int) layout.frameBytes();
    if (! input->setPosition (layout.dataStart + startSampleInFile * frameBytes))
        return false;

    // Captures the offset by reference, so the same lambda points further on after each chunk.
    auto destAt = [&] (int ch) { return reinterpret_cast<float*> (destChannels[ch]) + startOffsetInDestBuffer; };

    // Channels the file does not have stay silent, as with JUCE's readers.
    for (int ch = (int) numChannels; ch < numDestChannels; ++ch)
        if (destChannels[ch] != nullptr)
            juce::FloatVectorOperations::clear (destAt (ch), numSamples);

    const auto numDest = std::min (numDestChannels, (int) numChannels);
    const auto framesRead = numSamples;

    while (numSamples > 0)
    {
        const auto n = std::min (numSamples, framesPerChunk);
        const auto wanted = n * frameBytes;

        // A short read counts as a failure. Frames from earlier chunks stay in the destination,
        // and the rest, from the current offset on, is zeroed so that no stale data remains.
        if (input->read (chunk.get(), wanted) != wanted)
        {
            // The file shrank or could not be read: no silence in place of the missing part.
            for (int ch = 0; ch < numDest; ++ch)
                if (destChannels[ch] != nullptr)
                    juce::FloatVectorOperations::clear (destAt (ch), numSamples);
            return false;
        }

        auto convert = [&] (auto decode)
        {
            for (int ch = 0; ch < numDest; ++ch)
            {
                if (destChannels[ch] == nullptr)
                    continue;

                auto* d = destAt (ch);
                // In 24-bit stereo, channel 1 starts at byte 3 and moves on by 6 bytes a frame.
                // Null destinations are skipped, as the caller does not want those channels.
                const auto* s = chunk.get() + (size_t) ch * (size_t) layout.bytesPerSample;
                for (int i = 0; i < n; ++i)
                    d[i] = decode (s + (size_t) i * (size_t) frameBytes);
            }
        };

        if (layout.bigEndian) withDecoder<true> (layout, convert);
        else                  withDecoder<false> (layout, convert);

        startOffsetInDestBuffer += n;
        numSamples -= n;
    }

    // Uncompressed audio has no checksum: a file overwritten in place is found by its times.
    framesSinceLook += framesRead;
    // Looks about once per second of audio, and on any read that reaches the end. At 48 kHz with
    // reads of 4096 frames, the twelfth read brings the count to 49152 and triggers a look. A
    // change makes this read return false although its samples are already written, so callers
    // must heed the result.
    if (framesSinceLook >= (juce::int64) sampleRate || startSampleInFile + framesRead >= lengthInSamples)
    {
        framesSinceLook = 0;
        return stillTheSameFile();
    }
    return true;
}

#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** A file's length and a hash of each of its chunks, taken before the file is checked. */
struct FileFingerprint
{
    static constexpr int chunkBytes = 65536;

    juce::int64 length = 0;
    std::vector<size_t> chunkHashes;
};

/** Reads the whole file into a fingerprint; false when it cannot be read to its end. */
bool takeFingerprint (const juce::File&, FileFingerprint&);

/**
    Reads a file as its fingerprint saw it. Every chunk is checked when it is
    loaded: once the file has changed, shrunk or grown, or a read fails, the
    stream is marked failed() and ends there, so a decoder above it never
    turns a changed file into silence or noise that passes for audio.
*/
class VerifiedInputStream : public juce::InputStream
{
public:
    VerifiedInputStream (const juce::File&, FileFingerprint);

    /** True once a read found the file different from its fingerprint, or could not read it. */
    bool failed() const noexcept { return hasFailed; }

    juce::int64 getTotalLength() override { return fingerprint.length; }
    /** A failed stream is exhausted too: decoders ask again for as long as it is not. */
    bool isExhausted() override { return hasFailed || position >= fingerprint.length; }
    int read (void* dest, int numBytes) override;
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64) override;

private:
    bool load (juce::int64 chunkIndex);

    juce::FileInputStream file;
    FileFingerprint fingerprint;
    juce::HeapBlock<char> chunk;
    juce::int64 loadedChunk = -1, position = 0;
    int loadedBytes = 0;
    bool hasFailed = false;
};

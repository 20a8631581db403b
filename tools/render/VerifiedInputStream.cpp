/*
 * Records a file's length and chunk hashes, then serves the file again only while it still matches
 * them. read() copies out of one buffered chunk and calls load() when the position enters another;
 * load() compares length and hash before any byte is handed on. The first mismatch sets hasFailed,
 * which stays set.
 */
#include "VerifiedInputStream.h"

#include <cstring>
#include <string_view>

namespace
{
    size_t hashOf (const char* bytes, int numBytes)
    {
        // std::hash values are comparable only within one run of the program, so a fingerprint
        // must not be stored.
        return std::hash<std::string_view>{}(std::string_view (bytes, (size_t) numBytes));
    }
}

bool takeFingerprint (const juce::File& f, FileFingerprint& fingerprint)
{
    juce::FileInputStream in (f);
    if (in.failedToOpen())
        return false;

    juce::HeapBlock<char> chunk ((size_t) FileFingerprint::chunkBytes);
    fingerprint = {};

    for (;;)
    {
        const auto n = in.read (chunk.get(), FileFingerprint::chunkBytes);
        // Checked before n, since a failed read may also return no bytes and would pass for the
        // end.
        if (in.getStatus().failed())
            return false;
        if (n <= 0)
            return true;

        fingerprint.chunkHashes.push_back (hashOf (chunk.get(), n));
        fingerprint.length += n;
    }
}

VerifiedInputStream::VerifiedInputStream (const juce::File& f, FileFingerprint fp)
    : file (f), fingerprint (std::move (fp)), chunk ((size_t) FileFingerprint::chunkBytes)
{
    hasFailed = file.failedToOpen();
}

bool VerifiedInputStream::setPosition (juce::int64 newPosition)
{
    position = juce::jlimit<juce::int64> (0, fingerprint.length, newPosition);
    return true;
}

int VerifiedInputStream::read (void* dest, int numBytes)
{
    auto* out = static_cast<char*> (dest);
    int done = 0;

    while (! hasFailed && done < numBytes && position < fingerprint.length)
    {
        const auto index = position / FileFingerprint::chunkBytes;
        if (index != loadedChunk && ! load (index))
        {
            hasFailed = true;
            break;
        }

        // Position 70000 is in chunk 1 at offset 70000 - 65536 = 4464.
        const auto offset = (int) (position - index * FileFingerprint::chunkBytes);
        const auto n = std::min (numBytes - done, loadedBytes - offset);
        std::memcpy (out + done, chunk.get() + offset, (size_t) n);
        done += n;
        position += n;
    }

    return done;
}

bool VerifiedInputStream::load (juce::int64 index)
{
    // The buffer is about to be overwritten, so a failed load must not leave the old index valid.
    loadedChunk = -1;
    const auto start = index * FileFingerprint::chunkBytes;
    const auto expected = (int) std::min<juce::int64> (FileFingerprint::chunkBytes, fingerprint.length - start);

    if (! file.setPosition (start) || file.read (chunk.get(), expected) != expected
        || hashOf (chunk.get(), expected) != fingerprint.chunkHashes[(size_t) index])
        return false;

    // Bytes after the end the fingerprint saw: the file grew, so it is not the file that was checked.
    char extra = 0;
    if (start + expected == fingerprint.length && file.read (&extra, 1) != 0)
        return false;

    // A failed probe also reads 0 bytes, so the status has to tell it from a true end.
    if (file.getStatus().failed())
        return false;

    loadedChunk = index;
    loadedBytes = expected;
    return true;
}

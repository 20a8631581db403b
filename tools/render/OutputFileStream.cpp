/*
 * Gathers small writes in a buffer and passes them to the descriptor when it fills, on a seek, on
 * flush or on deletion. The first failure is stored in the caller's error variable, and from then
 * on writes and seeks are refused.
 */
#include "OutputFileStream.h"

#include <cerrno>
#include <cstring>

#include "framework/FileDescriptors.h"

namespace descriptor = quillon::descriptor;

OutputFileStream::OutputFileStream (int fileDescriptor, int& errorNumber)
    : fd (fileDescriptor), error (errorNumber), buffer (bufferSize)
{
}

OutputFileStream::~OutputFileStream()
{
    // Both steps can fail, so the caller's error number is final only after deletion.
    flush();
    if (descriptor::close (fd) != 0)
        fail (errno);
}

bool OutputFileStream::fail (int errorNumber)
{
    // Later failures must not hide the first. EIO stands in for an errno of 0, which would read as
    // success.
    if (error == 0)
        error = errorNumber != 0 ? errorNumber : EIO;
    return false;
}

bool OutputFileStream::writeAll (const char* data, size_t size)
{
    // A short write is tried again, so the call that fails says why.
    while (size > 0)
    {
        const auto n = descriptor::write (fd, data, size);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            return fail (errno);
        }
        data += n;
        size -= (size_t) n;
    }
    return true;
}

void OutputFileStream::flush()
{
    if (used > 0 && error == 0)
        writeAll (buffer.get(), used);
    // After a failure the buffered bytes are dropped, not retried.
    used = 0;
}

bool OutputFileStream::setPosition (juce::int64 newPosition)
{
    // Buffered bytes belong at the old position, so they go out before the seek.
    flush();
    if (error != 0)
        return false;
    if (! descriptor::seek (fd, newPosition))
        return fail (errno);
    position = newPosition;
    return true;
}

bool OutputFileStream::write (const void* data, size_t size)
{
    if (error != 0)
        return false;

    if (used + size > bufferSize)
    {
        flush();
        if (error != 0)
            return false;
        // Large blocks skip the buffer; the flush above keeps the bytes in order.
        if (size >= bufferSize)
        {
            position += (juce::int64) size;
            return writeAll (static_cast<const char*> (data), size);
        }
    }

    std::memcpy (buffer.get() + used, data, size);
    used += size;
    position += (juce::int64) size;
    return error == 0;
}

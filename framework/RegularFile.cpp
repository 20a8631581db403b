#include "RegularFile.h"
#include "FileDescriptors.h"

#include <cerrno>

namespace quillon
{

juce::String readRegularFile (const juce::File& file, size_t maxBytes, juce::MemoryBlock& dest)
{
    // Non-blocking: opening a FIFO for reading would wait for a writer.
    const auto fd = descriptor::openForReading (file);

    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? "no such file" : "cannot read the file";

    struct Closer { int fd; ~Closer() { descriptor::close (fd); } } closer { fd };

    // Checked on what was opened, so a swap after a check by name does not matter.
    descriptor::Status info {};
    if (descriptor::status (fd, info) != 0)
        return "cannot read the file";

    if (! descriptor::isRegular (info))
        return "not a regular file";

    if ((juce::uint64) info.st_size > (juce::uint64) maxBytes)
        return "file too large";

    // The file may grow while it is read: one byte past the limit tells.
    juce::MemoryBlock bytes ((size_t) info.st_size + 1);
    size_t total = 0;

    for (;;)
    {
        if (total == bytes.getSize())
        {
            if (total > maxBytes)
                return "file too large";
            bytes.setSize (juce::jmin (total * 2, maxBytes + 1));
        }

        const auto n = descriptor::read (fd, static_cast<char*> (bytes.getData()) + total, bytes.getSize() - total);

        if (n < 0 && errno == EINTR)
            continue;

        if (n < 0)
            return "cannot read the file";

        if (n == 0)
            break;

        total += (size_t) n;
    }

    if (total > maxBytes)
        return "file too large";

    bytes.setSize (total);
    dest = std::move (bytes);
    return {};
}

} // namespace quillon

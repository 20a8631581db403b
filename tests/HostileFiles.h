#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace testing_support
{

/** A file under a document's name that no reader may block on or read whole. */
struct HostileFile
{
    const char* what;
    std::function<bool (const juce::File&)> make;
    const char* message; // what the reader says
};

/** The kinds every document reader meets; limit is the reader's size limit. */
inline std::vector<HostileFile> hostileFiles (size_t limit)
{
    return {
        { "a FIFO", [] (const juce::File& f) { return ::mkfifo (f.getFullPathName().toRawUTF8(), 0600) == 0; },
          "not a regular file" },
        { "a link to /dev/zero", [] (const juce::File& f) { return ::symlink ("/dev/zero", f.getFullPathName().toRawUTF8()) == 0; },
          "not a regular file" },
        // Sparse: the size is what counts, nothing is written.
        { "over the size limit", [limit] (const juce::File& f)
          { return f.create() && ::truncate (f.getFullPathName().toRawUTF8(), (off_t) limit + 1) == 0; },
          "file too large" },
        { "nested 40,000 levels", [] (const juce::File& f)
          { return f.replaceWithText ("<a>" + juce::String::repeatedString ("<a>", 40000) + juce::String::repeatedString ("</a>", 40001)); },
          "nested too deeply" },
    };
}

} // namespace testing_support

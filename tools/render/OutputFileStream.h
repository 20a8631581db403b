#pragma once

#include <juce_core/juce_core.h>

/**
    A buffered output stream over a file descriptor that keeps the errno of
    its first failure (a full disk, a file size limit), which JUCE's file
    stream loses on a short write. Closes the descriptor when deleted.
*/
class OutputFileStream : public juce::OutputStream
{
public:
    /** Takes the descriptor; errorNumber must outlive the stream and stays 0 while all is well. */
    OutputFileStream (int fileDescriptor, int& errorNumber);
    ~OutputFileStream() override;

    void flush() override;
    bool setPosition (juce::int64) override;
    juce::int64 getPosition() override { return position; }
    bool write (const void*, size_t) override;

private:
    bool writeAll (const char*, size_t);
    bool fail (int errorNumber);

    int fd;
    int& error;
    juce::int64 position = 0;
    juce::HeapBlock<char> buffer;
    size_t used = 0;
    static constexpr size_t bufferSize = 1 << 16;
};

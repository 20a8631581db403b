#pragma once

#include "FileIdentity.h"
#include "PcmHeader.h"

#include <juce_audio_formats/juce_audio_formats.h>

/**
    Reads the samples of an uncompressed file as floats, in the containers
    its header describes (so 12- and 20-bit samples too), up to
    layout.presentFrames. A read that finds fewer bytes than that fails
    instead of padding with silence.
*/
class PcmFileReader : public juce::AudioFormatReader
{
public:
    /** Takes ownership of the stream. */
    PcmFileReader (juce::InputStream* source, const PcmLayout&);

    /** Float samples may hold any value; integer ones stay within full scale. */
    bool storesFloats() const noexcept { return layout.isFloat; }

    /** Reads fail once the file no longer has this state (taken before its header was read). */
    void watch (const juce::File&, const FileState&);

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

private:
    bool stillTheSameFile();

    PcmLayout layout;
    juce::File watched;
    FileState watchedState;
    juce::int64 framesSinceLook = 0;
    int framesPerChunk;
    juce::HeapBlock<juce::uint8> chunk;
};

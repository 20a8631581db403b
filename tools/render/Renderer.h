#pragma once

#include "LevelTrace.h"
#include "RenderOptions.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>

class KT40AudioProcessor;

/** Level of a stretch of audio, over all its channels. */
struct LevelStats
{
    double peak = 0.0;
    double sumOfSquares = 0.0;
    juce::int64 count = 0;

    void add (const float* const* channels, int numChannels, int numSamples) noexcept;
    double rms() const noexcept;
};

struct RenderResult
{
    LevelStats input, output;
    int latencySamples = 0;
    std::unique_ptr<LevelTrace> trace;
};

/** Reads numSamples frames starting at a frame index into the buffer's first numSamples samples. */
using FrameReader = std::function<bool (juce::AudioBuffer<float>& dest, juce::int64 start, int numSamples)>;

/** Frames from a buffer in memory (the demo), which must outlive the reader. */
FrameReader framesFrom (const juce::AudioBuffer<float>&);
/** Frames from an audio file's reader, which must outlive the frame reader; false when a read fails. */
FrameReader framesFrom (juce::AudioFormatReader&);

/** Sets the processor's parameters from the settings, as a host would. */
void applyRenderOptions (KT40AudioProcessor&, const ParameterSettings&);

/** The settings in one line, as the pictures' headers show them. */
juce::String describeSettings (KT40AudioProcessor&);

/** The chain's computed static curve for the processor's current settings (input
    gain, compressor, make-up; identity when bypassed): output dBFS for a steady
    input peak in dBFS. It holds its own copy of the settings. */
std::function<float (float)> computedTransferDb (KT40AudioProcessor&);

/** Buses for numChannels (1 or 2), the rate and the block size, then
    prepareToPlay, as a host does; false when the layout is refused. */
bool prepareAsHost (KT40AudioProcessor&, int numChannels, double sampleRate, int blockSize);

/** Sets the processor up as the command line asks: --preset first, then the
    explicit options, which win whatever their order. Returns false with a
    one-line error when the preset does not load. */
bool configureProcessor (KT40AudioProcessor&, const RenderOptions&, juce::String& error);

/**
    Runs the processor over length frames, as a host would: blocks of
    blockSize, then the reported latency flushed out and cut off the front, so
    the written output lines up with the input and has its length. A block
    ends where timed settings begin, so they act from their input frame on;
    settings timed at or after the input's end change nothing.
*/
bool renderThroughProcessor (KT40AudioProcessor&, const FrameReader& read, juce::int64 length,
                             int numChannels, double sampleRate, int blockSize,
                             const std::vector<TimedSettings>& changes,
                             juce::AudioFormatWriter& writer, RenderResult& result,
                             const std::function<void (double progress)>& onProgress);

#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_graphics/juce_graphics.h>

class KT40AudioProcessor;

/** What the meters showed when the picture was taken, as bar proportions (0..1). */
struct MeterReadings
{
    float input[2] {}, output[2] {}, gainReduction = 0.0f;
};

/**
    Opens the processor's editor at the given scale, plays the audio through
    the processor in blocks as a host would and paints the editor. The meters
    are fed 24 times per second of audio, as their timers would be in real
    time, so the same input always gives the same picture. Message thread.
*/
juce::Image snapshotAfterPlaying (KT40AudioProcessor&, const juce::AudioBuffer<float>& audio, double sampleRate,
                                  int blockSize, double scale, MeterReadings& readings);

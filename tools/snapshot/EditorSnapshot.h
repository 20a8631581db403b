#pragma once

#include "tools/render/Renderer.h"

#include <juce_graphics/juce_graphics.h>

class KT40AudioProcessor;

/** What the meters showed when the picture was taken, as bar proportions (0..1). */
struct MeterReadings
{
    float input[2] {}, output[2] {}, gainReduction = 0.0f;
};

/**
    Opens the processor's editor at the given scale, plays length frames
    through the processor in blocks as a host would, read as they are needed,
    and paints the editor. The meters are fed 24 times per second of audio, as
    their timers would be in real time, so the same input always gives the same
    picture. No picture when a read fails. Message thread.
*/
juce::Image snapshotAfterPlaying (KT40AudioProcessor&, const FrameReader& read, juce::int64 length, int numChannels,
                                  double sampleRate, int blockSize, double scale, MeterReadings& readings);

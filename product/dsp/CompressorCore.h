#pragma once

#include "HighPassChain.h"

/** The dynamics stage. For now it passes audio through unchanged. */
class CompressorCore
{
public:
    void prepare (double newSampleRate) { sampleRate = newSampleRate; }
    void process (float* const*, int, int) noexcept {}
    void setThreshold (float dB) noexcept { thresholdDb = dB; }
    void setMode (bool limit) noexcept { limitMode = limit; }
    int getRingLength() const noexcept { return 0; }

private:
    double sampleRate = 44100.0;
    float thresholdDb = 0.0f;
    bool limitMode = false;
};

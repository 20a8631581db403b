#pragma once

/**
    A delay of a few whole samples on one or two channels, in place, for any
    block length. Stands in for a stage while that stage is off, so that the
    program keeps its place in time.

    Audio thread only; never allocates.
*/
class SampleDelay
{
public:
    static constexpr int maxLength = 16;

    /** 0 to maxLength samples; clears what the delay holds. */
    void setLength (int samples) noexcept;
    int getLength() const noexcept { return length; }

    /** Clears what the delay holds. */
    void reset() noexcept;

    /** Delays 1 or 2 channels (any other count: the left channel alone) in place. */
    void process (float* const* channels, int numChannels, int numSamples) noexcept;

    /** Takes in the block as process would, but leaves it as it is: the delay then holds
        the latest samples, ready to take over from the stage it stands in for. */
    void remember (const float* const* channels, int numChannels, int numSamples) noexcept;

private:
    void processChannel (float* samples, float* held, int numSamples) noexcept;
    void rememberChannel (const float* samples, float* held, int numSamples) noexcept;

    int length = 0;
    float held[2][maxLength] {};    // the last `length` inputs, oldest first
};

#pragma once

/** Oversampled harmonic distortion. For now it passes audio through unchanged. */
class SaturationStage
{
public:
    void prepare (double) {}
    void setAmount (float thd) noexcept { amount = thd; }
    void process (float* const*, int, int) noexcept {}

private:
    float amount = 0.0f;
};

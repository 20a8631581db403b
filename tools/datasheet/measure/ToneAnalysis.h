#pragma once

#include <vector>

/**
    Analysis of a steady tone that fills a whole number of cycles of the window,
    so the tone and its harmonics sit exactly on DFT bins and need no window
    function: nothing leaks between bins.
*/
namespace toneAnalysis
{
    /** Total harmonic distortion plus noise: everything but DC and the tone (cycles
        per window given), in dB relative to the whole signal's RMS; -200 for silence. */
    float thdPlusNoiseDb (const float* samples, int length, int cycles);

    /** Amplitude of each DFT bin 0 .. length / 2, as the peak of a sine in dBFS (-200 for none).
        Bin k holds k cycles per window. */
    std::vector<float> spectrumDb (const float* samples, int length);
}

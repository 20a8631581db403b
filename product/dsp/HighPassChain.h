#pragma once

#include <array>

/**
    A sixth-order 20 Hz high-pass: three identical second-order Butterworth
    sections (JUCE's makeHighPass coefficients) in series, one state per
    channel. Both channels run together in one SIMD register and the three
    sections in one pass over the block; the arithmetic and the end-of-block
    snapping of tiny states are those of juce::dsp::IIR::Filter, so the
    output is the same to the bit.

    Above maxSinglePrecisionRate the poles sit so close to 1 that single-precision
    direct-form coefficients misplace them (at 384 kHz onto the unit circle, at
    400 kHz outside it). There each section is a trapezoidal state-variable filter
    with the same response, in double precision: its coefficients follow
    tan (pi x cutoff / rate) itself instead of cancelling against 1, so it holds at
    any rate. A rate that is not finite, or at most 2 x cutoffHz (carrying
    nothing above the cutoff), passes nothing.
*/
class HighPassChain
{
public:
    static constexpr float cutoffHz = 20.0f;
    static constexpr int numSections = 3;
    static constexpr double maxSinglePrecisionRate = 192000.0;

    /** Makes the coefficients and clears the filter states. Not on the audio thread.
        Any rate; see above for the ones that leave JUCE's single-precision arithmetic. */
    void prepare (double sampleRate);

    /** In place over min(numChannels, 2) channels. Never allocates. */
    void process (float* const* channels, int numChannels, int numSamples) noexcept;

    void reset() noexcept;

    /** out = second (gains x first (in)), sample by sample, as first.process, a multiply by
        gains[k] and second.process would give it to the bit, with gains x first (in) left in
        between. The two chains (prepared for the same rate) share one register: second
        runs a few samples behind first. In double precision they run one after the other. */
    static void processInSeries (HighPassChain& first, HighPassChain& second, const float* const* in, float* const* between,
                                 float* const* out, const float* gains, int numChannels, int numSamples) noexcept;

private:
    void processInDoublePrecision (float* const* channels, int numChannels, int numSamples) noexcept;
    void snapAndCheck (bool outputFinite) noexcept;
    static void processOneAfterTheOther (HighPassChain& first, HighPassChain& second, const float* const* in, float* const* between,
                                         float* const* out, const float* gains, int numChannels, int numSamples) noexcept;

    // b0, b1, b2, a1, a2 (a0 normalised to 1)
    std::array<float, 5> coefficients {};
    // Per section: the two transposed direct form II states, one lane per channel.
    alignas (16) float state1[numSections][4] {};
    alignas (16) float state2[numSections][4] {};

    bool doublePrecision = false, passesNothing = false;
    // a1, a2, a3 and k of the state-variable sections
    std::array<double, 4> wideCoefficients {};
    // Per section and channel: the two integrator states.
    double wideState1[numSections][2] {};
    double wideState2[numSections][2] {};
};

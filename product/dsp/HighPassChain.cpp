/*
 * Runs one or two channels through three second-order sections in series, in single precision up
 * to maxSinglePrecisionRate and in double precision above it. prepare picks the arithmetic, makes
 * the coefficients and clears the states that carry over from block to block, so it comes before
 * any audio. process works in place; processInSeries runs two chains with a gain between them,
 * interleaved in one SSE register where it can, otherwise one after the other. Blocks in single
 * precision end in snapAndCheck, which drops tiny states and restarts a chain whose output was not
 * finite.
 */
#include "HighPassChain.h"
#include "Finite.h"
#include "PortableMath.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>

#if JUCE_USE_SSE_INTRINSICS
 #include <immintrin.h>
#endif

namespace
{
    // The negated test also catches NaN, for which both comparisons are false: 5e-9 and NaN become
    // 0, 2e-8 stays. An infinity stays too, which is why snapAndCheck looks at the output as well.
    inline void snapToZero (float& x) noexcept
    {
        if (! (x < -1.0e-8f || x > 1.0e-8f))
            x = 0.0f;
    }
}

void HighPassChain::prepare (double sampleRate)
{
    // Above 2 x cutoffHz the argument pi x cutoff / rate stays below pi/2, the range fastmath::tan
    // covers. A rate of exactly 40 Hz already passes nothing.
    passesNothing = ! (std::isfinite (sampleRate) && sampleRate > 2.0 * cutoffHz);
    // A rate that passes nothing takes the double-precision route too, so callers test one flag
    // and processInDoublePrecision writes the silence.
    doublePrecision = passesNothing || sampleRate > maxSinglePrecisionRate;

    if (! doublePrecision)
    {
        // JUCE's makeHighPass, operation for operation, with our tangent instead of the C library's.
        const auto n = fastmath::tan (juce::MathConstants<float>::pi * cutoffHz / (float) sampleRate);
        const auto nSquared = n * n;
        const auto invQ = 1.0f / (float) 0.70710678118654752440L;   // Q = 1/sqrt(2)
        // At 48 kHz n is about 0.00131 and c1 about 0.99815, so b0 = b2 = 0.99815, b1 and a1 are
        // about -1.9963 and a2 is about 0.9963. b0 + b1 + b2 is exactly 0: a constant input fades
        // away.
        const auto c1 = 1.0f / (1.0f + invQ * n + nSquared);
        coefficients = { c1, c1 * -2.0f, c1, c1 * 2.0f * (nSquared - 1.0f), c1 * (1.0f - invQ * n + nSquared) };
    }
    else if (! passesNothing)
    {
        // The bilinear transform with the cutoff prewarped, Q = 1/sqrt(2): makeHighPass's response.
        const auto g = fastmath::tan (juce::MathConstants<double>::pi * (double) cutoffHz / sampleRate);
        const auto k = juce::MathConstants<double>::sqrt2;
        // k is 1/Q. From cleared states an input of 1 gives 1 - k x a2 - a3, which reduces to a1.
        const auto a1 = 1.0 / (1.0 + g * (g + k));
        wideCoefficients = { a1, g * a1, g * g * a1, k };
    }

    // States built up with other coefficients, or in the other precision, do not fit the new ones.
    reset();
}

void HighPassChain::reset() noexcept
{
    for (int s = 0; s < numSections; ++s)
    {
        // Lanes 2 and 3 carry no channel but are loaded with the rest in process; starting at zero
        // and fed zeros, they stay zero.
        for (int lane = 0; lane < 4; ++lane)
            state1[s][lane] = state2[s][lane] = 0.0f;
        for (int lane = 0; lane < 2; ++lane)
            wideState1[s][lane] = wideState2[s][lane] = 0.0;
    }
}

void HighPassChain::processInDoublePrecision (float* const* channels, int numChannels, int numSamples) noexcept
{
    const auto lanes = numChannels >= 2 ? 2 : 1;

    if (passesNothing)
    {
        for (int lane = 0; lane < lanes; ++lane)
            std::fill (channels[lane], channels[lane] + numSamples, 0.0f);
        return;
    }

    const auto [a1, a2, a3, k] = wideCoefficients;

    for (int i = 0; i < numSamples; ++i)
    {
        for (int lane = 0; lane < lanes; ++lane)
        {
            auto x = (double) channels[lane][i];
            for (int s = 0; s < numSections; ++s)
            {
                // With s1 = 0 and s2 = x = 0.5, v3 and band are 0 and low is 0.5, so the section
                // puts out 0: a settled constant is removed.
                auto& s1 = wideState1[s][lane];
                auto& s2 = wideState2[s][lane];
                const auto v3 = x - s2;
                const auto band = a1 * s1 + a2 * v3;
                const auto low = s2 + a2 * s1 + a3 * v3;
                // The trapezoidal rule puts band and low midway between old and new state, hence
                // new = 2 x value - old. Both values must be complete before either state is
                // overwritten.
                s1 = 2.0 * band - s1;
                s2 = 2.0 * low - s2;
                x = x - k * band - low;
            }
            channels[lane][i] = (float) x;
        }
    }

    // Decays end at zero long before the states turn denormal.
    for (int s = 0; s < numSections; ++s)
        for (int lane = 0; lane < 2; ++lane)
            for (auto* state : { &wideState1[s][lane], &wideState2[s][lane] })
                if (! (*state < -1.0e-30 || *state > 1.0e-30))
                    *state = 0.0;

    // This reads the samples after their narrowing to float. Only the states start afresh; the
    // block keeps what was written.
    if (! allFinite (channels, lanes, numSamples))
        reset();
}

void HighPassChain::process (float* const* channels, int numChannels, int numSamples) noexcept
{
    if (doublePrecision)
    {
        processInDoublePrecision (channels, numChannels, numSamples);
        return;
    }

    const auto lanes = numChannels >= 2 ? 2 : 1;
    auto* left = channels[0];
    // In mono both pointers name the same channel: the SSE loop filters it in lanes 0 and 1 and
    // stores lane 0 alone.
    auto* right = lanes == 2 ? channels[1] : channels[0];

#if JUCE_USE_SSE_INTRINSICS
    const auto b0 = _mm_set1_ps (coefficients[0]), b1 = _mm_set1_ps (coefficients[1]), b2 = _mm_set1_ps (coefficients[2]);
    const auto a1 = _mm_set1_ps (coefficients[3]), a2 = _mm_set1_ps (coefficients[4]);

    __m128 s1[numSections], s2[numSections];
    for (int s = 0; s < numSections; ++s)
    {
        // Aligned loads, which rely on the alignas (16) of the state arrays. The loop works on
        // these copies; the members are updated after it.
        s1[s] = _mm_load_ps (state1[s]);
        s2[s] = _mm_load_ps (state2[s]);
    }

    for (int i = 0; i < numSamples; ++i)
    {
        auto x = _mm_unpacklo_ps (_mm_load_ss (left + i), _mm_load_ss (right + i));

        for (int s = 0; s < numSections; ++s)
        {
            // y needs the old s1, and the new s1 needs the old s2, so these three updates cannot
            // change places.
            const auto y = _mm_add_ps (_mm_mul_ps (x, b0), s1[s]);
            s1[s] = _mm_add_ps (_mm_sub_ps (_mm_mul_ps (x, b1), _mm_mul_ps (y, a1)), s2[s]);
            s2[s] = _mm_sub_ps (_mm_mul_ps (x, b2), _mm_mul_ps (y, a2));
            x = y;
        }

        _mm_store_ss (left + i, x);
        if (lanes == 2)
            _mm_store_ss (right + i, _mm_shuffle_ps (x, x, _MM_SHUFFLE (1, 1, 1, 1)));
    }

    for (int s = 0; s < numSections; ++s)
    {
        _mm_store_ps (state1[s], s1[s]);
        _mm_store_ps (state2[s], s2[s]);
    }
#else
    const auto [b0, b1, b2, a1, a2] = coefficients;

    for (int lane = 0; lane < lanes; ++lane)
    {
        auto* data = lane == 0 ? left : right;

        for (int i = 0; i < numSamples; ++i)
        {
            auto x = data[i];
            for (int s = 0; s < numSections; ++s)
            {
                // Same products, sums and grouping as the SSE loop; regrouping them would change
                // the rounding.
                const auto y = (x * b0) + state1[s][lane];
                state1[s][lane] = (x * b1) - (y * a1) + state2[s][lane];
                state2[s][lane] = (x * b2) - (y * a2);
                x = y;
            }
            data[i] = x;
        }
    }
#endif

    snapAndCheck (allFinite (channels, lanes, numSamples));
}

// Runs once per block, after its last sample, for process and processInSeries alike. Snapping at
// another moment would break their bit-for-bit agreement.
void HighPassChain::snapAndCheck (bool outputFinite) noexcept
{
    for (int s = 0; s < numSections; ++s)
        for (int lane = 0; lane < 4; ++lane)
        {
            snapToZero (state1[s][lane]);
            snapToZero (state2[s][lane]);
        }

    // An infinity would stay in the recursive states for good: start them afresh.
    if (! outputFinite)
        reset();
}

// between needs two channels even in mono, since both of first's lanes are stored there. The
// paired loop reads first's coefficients alone, so second must share its rate. out may be the same
// buffers as in: each index is read from in before it is written to out.
void HighPassChain::processInSeries (HighPassChain& first, HighPassChain& second, const float* const* in, float* const* between,
                                     float* const* out, const float* gains, int numChannels, int numSamples) noexcept
{
#if JUCE_USE_SSE_INTRINSICS
    if (first.doublePrecision || second.doublePrecision)
    {
        processOneAfterTheOther (first, second, in, between, out, gains, numChannels, numSamples);
        return;
    }

    const auto stereo = numChannels >= 2;
    const auto* inL = in[0];
    const auto* inR = stereo ? in[1] : in[0];

    const auto& c = first.coefficients;
    const auto b0 = _mm_set1_ps (c[0]), b1 = _mm_set1_ps (c[1]), b2 = _mm_set1_ps (c[2]);
    const auto a1 = _mm_set1_ps (c[3]), a2 = _mm_set1_ps (c[4]);

    // Lanes 0, 1: first's left and right; lanes 2, 3: second's.
    __m128 s1[numSections], s2[numSections];
    for (int s = 0; s < numSections; ++s)
    {
        s1[s] = _mm_movelh_ps (_mm_load_ps (first.state1[s]), _mm_load_ps (second.state1[s]));
        s2[s] = _mm_movelh_ps (_mm_load_ps (first.state2[s]), _mm_load_ps (second.state2[s]));
    }

    auto step = [&] (__m128 x)
    {
        for (int s = 0; s < numSections; ++s)
        {
            const auto y = _mm_add_ps (_mm_mul_ps (x, b0), s1[s]);
            s1[s] = _mm_add_ps (_mm_sub_ps (_mm_mul_ps (x, b1), _mm_mul_ps (y, a1)), s2[s]);
            s2[s] = _mm_sub_ps (_mm_mul_ps (x, b2), _mm_mul_ps (y, a2));
            x = y;
        }
        return x;
    };

    // A step that only one chain may take: the other's lanes keep their states.
    auto stepOneChain = [&] (__m128 x, bool firstChain)
    {
        __m128 kept1[numSections], kept2[numSections];
        std::copy (s1, s1 + numSections, kept1);
        std::copy (s2, s2 + numSections, kept2);
        const auto y = step (x);
        for (int s = 0; s < numSections; ++s)
        {
            // The shuffle takes lanes 0 and 1 from its first argument and lanes 2 and 3 from its
            // second, so the idle chain gets its saved states back. Its lanes of y are no output.
            s1[s] = firstChain ? _mm_shuffle_ps (s1[s], kept1[s], _MM_SHUFFLE (3, 2, 1, 0)) : _mm_shuffle_ps (kept1[s], s1[s], _MM_SHUFFLE (3, 2, 1, 0));
            s2[s] = firstChain ? _mm_shuffle_ps (s2[s], kept2[s], _MM_SHUFFLE (3, 2, 1, 0)) : _mm_shuffle_ps (kept2[s], s2[s], _MM_SHUFFLE (3, 2, 1, 0));
        }
        return y;
    };

    const auto zero = _mm_setzero_ps();
    auto probe = zero;   // NaN in a lane once an output of that lane was not finite
    auto* midL = between[0];
    auto* midR = between[1];

    // u = gains x first's output (lanes 0 and 1).
    auto gained = [&] (__m128 y, int k)
    {
        const auto u = _mm_mul_ps (y, _mm_set1_ps (gains[k]));
        _mm_store_ss (midL + k, u);
        _mm_store_ss (midR + k, _mm_shuffle_ps (u, u, _MM_SHUFFLE (1, 1, 1, 1)));
    };

    // second takes u (k - lag) while first takes x (k): a few samples apart, the two chains'
    // steps do not wait for each other.
    constexpr int lag = 3;
    auto pair = [] (const float* l, const float* r, int k) { return _mm_unpacklo_ps (_mm_load_ss (l + k), _mm_load_ss (r + k)); };
    auto emit = [&] (__m128 y, int k)
    {
        _mm_store_ss (out[0] + k, _mm_movehl_ps (y, y));
        if (stereo)
            _mm_store_ss (out[1] + k, _mm_shuffle_ps (y, y, _MM_SHUFFLE (3, 3, 3, 3)));
    };

    // With 8 samples, k = 0 to 2 feeds first alone, 3 to 7 both, 8 to 10 second alone. With 2
    // samples, k = 2 feeds neither. What first stores at k = 0 is read at k = 3, so between is
    // filled in time.
    for (int k = 0; k < numSamples + lag; ++k)
    {
        const auto firstOn = k < numSamples, secondOn = k >= lag;

        if (firstOn && secondOn)
        {
            const auto y = step (_mm_movelh_ps (pair (inL, inR, k), pair (midL, midR, k - lag)));
            probe = _mm_add_ps (probe, _mm_mul_ps (y, zero));
            gained (y, k);
            emit (y, k - lag);
        }
        else if (firstOn)
        {
            const auto y = stepOneChain (pair (inL, inR, k), true);
            // The idle lanes of y are replaced by zero, or a value that was never put out could
            // reset second.
            probe = _mm_add_ps (probe, _mm_mul_ps (_mm_movelh_ps (y, zero), zero));
            gained (y, k);
        }
        else if (secondOn)
        {
            const auto y = stepOneChain (_mm_movelh_ps (zero, pair (midL, midR, k - lag)), false);
            probe = _mm_add_ps (probe, _mm_mul_ps (_mm_movelh_ps (zero, _mm_movehl_ps (y, y)), zero));
            emit (y, k - lag);
        }
    }

    alignas (16) float lanes[4];
    for (int s = 0; s < numSections; ++s)
    {
        _mm_store_ps (lanes, s1[s]);
        // Lanes 0 and 1 of each chain's arrays are written; its unused lanes 2 and 3 stay as they
        // were.
        std::copy (lanes, lanes + 2, first.state1[s]);
        std::copy (lanes + 2, lanes + 4, second.state1[s]);
        _mm_store_ps (lanes, s2[s]);
        std::copy (lanes, lanes + 2, first.state2[s]);
        std::copy (lanes + 2, lanes + 4, second.state2[s]);
    }

    _mm_store_ps (lanes, probe);
    // NaN fails the comparison with 0, so each chain restarts only for its own output.
    first.snapAndCheck (lanes[0] == 0.0f && lanes[1] == 0.0f);
    second.snapAndCheck (lanes[2] == 0.0f && lanes[3] == 0.0f);
#else
    processOneAfterTheOther (first, second, in, between, out, gains, numChannels, numSamples);
#endif
}

void HighPassChain::processOneAfterTheOther (HighPassChain& first, HighPassChain& second, const float* const* in, float* const* between,
                                             float* const* out, const float* gains, int numChannels, int numSamples) noexcept
{
    const auto stereo = numChannels >= 2;
    const auto* inL = in[0];
    const auto* inR = stereo ? in[1] : in[0];

    for (int k = 0; k < numSamples; ++k)
    {
        // process works in place and in is read-only, so first runs on a copy.
        between[0][k] = inL[k];
        between[1][k] = inR[k];
    }
    // Both lanes, as the paired path does: in mono the right one repeats the left.
    first.process (between, 2, numSamples);
    for (int k = 0; k < numSamples; ++k)
    {
        between[0][k] *= gains[k];
        between[1][k] *= gains[k];
        out[0][k] = between[0][k];
        if (stereo)
            out[1][k] = between[1][k];
    }
    // second runs in out, which leaves the gained output of first intact in between.
    second.process (out, numChannels, numSamples);
}

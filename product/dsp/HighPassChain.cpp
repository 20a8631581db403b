#include "HighPassChain.h"
#include "Finite.h"

#include <juce_dsp/juce_dsp.h>

#if JUCE_USE_SSE_INTRINSICS
 #include <immintrin.h>
#endif

namespace
{
    inline void snapToZero (float& x) noexcept
    {
        if (! (x < -1.0e-8f || x > 1.0e-8f))
            x = 0.0f;
    }
}

void HighPassChain::prepare (double sampleRate)
{
    const auto made = juce::dsp::IIR::Coefficients<float>::makeHighPass (sampleRate, cutoffHz);
    const auto* raw = made->getRawCoefficients();
    std::copy (raw, raw + 5, coefficients.begin());
    reset();
}

void HighPassChain::reset() noexcept
{
    for (int s = 0; s < numSections; ++s)
        for (int lane = 0; lane < 4; ++lane)
            state1[s][lane] = state2[s][lane] = 0.0f;
}

void HighPassChain::process (float* const* channels, int numChannels, int numSamples) noexcept
{
    const auto lanes = numChannels >= 2 ? 2 : 1;
    auto* left = channels[0];
    auto* right = lanes == 2 ? channels[1] : channels[0];

#if JUCE_USE_SSE_INTRINSICS
    const auto b0 = _mm_set1_ps (coefficients[0]), b1 = _mm_set1_ps (coefficients[1]), b2 = _mm_set1_ps (coefficients[2]);
    const auto a1 = _mm_set1_ps (coefficients[3]), a2 = _mm_set1_ps (coefficients[4]);

    __m128 s1[numSections], s2[numSections];
    for (int s = 0; s < numSections; ++s)
    {
        s1[s] = _mm_load_ps (state1[s]);
        s2[s] = _mm_load_ps (state2[s]);
    }

    for (int i = 0; i < numSamples; ++i)
    {
        auto x = _mm_unpacklo_ps (_mm_load_ss (left + i), _mm_load_ss (right + i));

        for (int s = 0; s < numSections; ++s)
        {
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
                const auto y = (x * b0) + state1[s][lane];
                state1[s][lane] = (x * b1) - (y * a1) + state2[s][lane];
                state2[s][lane] = (x * b2) - (y * a2);
                x = y;
            }
            data[i] = x;
        }
    }
#endif

    for (int s = 0; s < numSections; ++s)
        for (int lane = 0; lane < 4; ++lane)
        {
            snapToZero (state1[s][lane]);
            snapToZero (state2[s][lane]);
        }

    // An infinity would stay in the recursive states for good: start them afresh.
    if (! allFinite (channels, lanes, numSamples))
        reset();
}

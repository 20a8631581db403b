#include "FastTanh.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined (__SSE2__) || defined (_M_X64)
 #include <immintrin.h>
 #define KT40_TANH_SSE 1
#else
 #define KT40_TANH_SSE 0
#endif

#if KT40_TANH_SSE && defined (__GNUC__)
 #define KT40_TANH_AVX 1
#else
 #define KT40_TANH_AVX 0
#endif

// tanh |x| = E / (E + 2) with E = expm1 (2 |x|), in double precision, rounded once to
// float. expm1 (y) = 2^k (1 + p) - 1 with y = k ln2 + r, |r| <= ln2 / 2 and p = expm1 (r)
// from its series; taken as 2^k p + (2^k - 1), nothing cancels, so the relative error
// stays near 1e-15 down to the smallest arguments, far below half a float ulp.
// The scalar, SSE2 and AVX2 versions take the same steps, so they give the same floats.
namespace
{
    constexpr double largest = 40.0;   // 2 |x| beyond this: tanh is 1 in double already
    constexpr double invLn2 = 1.4426950408889634;
    constexpr double ln2Hi = 0.6931471803691238;     // ln 2 split so that k ln2Hi is exact
    constexpr double ln2Lo = 1.9082149292705877e-10;
    constexpr double shifter = 6755399441055744.0;   // 1.5 x 2^52: adding it rounds to an integer
    constexpr double c2 = 1.0 / 2, c3 = 1.0 / 6, c4 = 1.0 / 24, c5 = 1.0 / 120, c6 = 1.0 / 720,
                     c7 = 1.0 / 5040, c8 = 1.0 / 40320, c9 = 1.0 / 362880;

    float tanhScalar (float x) noexcept
    {
        if (std::isnan (x))
            return x;

        const auto y = std::min (2.0 * std::abs ((double) x), largest);
        const auto t = y * invLn2 + shifter;
        const auto k = t - shifter;
        const auto r = (y - k * ln2Hi) - k * ln2Lo;
        // Estrin's scheme: terms in pairs, so the chain of dependent operations stays short.
        const auto r2 = r * r, r4 = r2 * r2;
        const auto q = ((c2 + r * c3) + r2 * (c4 + r * c5)) + r4 * ((c6 + r * c7) + r2 * (c8 + r * c9));
        const auto p = r + r2 * q;
        const auto s = std::ldexp (1.0, (int) k);
        const auto e = s * p + (s - 1.0);
        return (float) std::copysign (e / (e + 2.0), (double) x);
    }

#if KT40_TANH_SSE
    inline __m128d tanhPair (__m128d x) noexcept
    {
        const auto signBit = _mm_set1_pd (-0.0);
        const auto y = _mm_min_pd (_mm_mul_pd (_mm_andnot_pd (signBit, x), _mm_set1_pd (2.0)), _mm_set1_pd (largest));
        const auto t = _mm_add_pd (_mm_mul_pd (y, _mm_set1_pd (invLn2)), _mm_set1_pd (shifter));
        const auto k = _mm_sub_pd (t, _mm_set1_pd (shifter));
        const auto r = _mm_sub_pd (_mm_sub_pd (y, _mm_mul_pd (k, _mm_set1_pd (ln2Hi))), _mm_mul_pd (k, _mm_set1_pd (ln2Lo)));

        const auto r2 = _mm_mul_pd (r, r);
        const auto r4 = _mm_mul_pd (r2, r2);
        auto pair = [r] (double a, double b) { return _mm_add_pd (_mm_set1_pd (a), _mm_mul_pd (r, _mm_set1_pd (b))); };
        const auto q = _mm_add_pd (_mm_add_pd (pair (c2, c3), _mm_mul_pd (r2, pair (c4, c5))),
                                   _mm_mul_pd (r4, _mm_add_pd (pair (c6, c7), _mm_mul_pd (r2, pair (c8, c9)))));
        const auto p = _mm_add_pd (r, _mm_mul_pd (r2, q));

        // 2^k from the low bits of t; k is 0 .. 58 here.
        const auto s = _mm_castsi128_pd (_mm_slli_epi64 (_mm_add_epi64 (_mm_castpd_si128 (t), _mm_set1_epi64x (1023)), 52));
        const auto e = _mm_add_pd (_mm_mul_pd (s, p), _mm_sub_pd (s, _mm_set1_pd (1.0)));
        const auto result = _mm_or_pd (_mm_div_pd (e, _mm_add_pd (e, _mm_set1_pd (2.0))), _mm_and_pd (signBit, x));

        const auto notANumber = _mm_cmpunord_pd (x, x);   // y took the limit for these
        return _mm_or_pd (_mm_and_pd (notANumber, x), _mm_andnot_pd (notANumber, result));
    }

    void tanhSse (float* data, int count, float drive) noexcept
    {
        const auto d = _mm_set1_ps (drive);
        int k = 0;
        for (; k + 4 <= count; k += 4)
        {
            const auto x = _mm_mul_ps (_mm_loadu_ps (data + k), d);
            const auto low = tanhPair (_mm_cvtps_pd (x));
            const auto high = tanhPair (_mm_cvtps_pd (_mm_movehl_ps (x, x)));
            _mm_storeu_ps (data + k, _mm_movelh_ps (_mm_cvtpd_ps (low), _mm_cvtpd_ps (high)));
        }
        for (; k < count; ++k)
            data[k] = tanhScalar (drive * data[k]);
    }
#endif

#if KT40_TANH_AVX
    __attribute__ ((target ("avx2"))) inline __m256d tanhQuad (__m256d x) noexcept
    {
        const auto signBit = _mm256_set1_pd (-0.0);
        const auto y = _mm256_min_pd (_mm256_mul_pd (_mm256_andnot_pd (signBit, x), _mm256_set1_pd (2.0)), _mm256_set1_pd (largest));
        const auto t = _mm256_add_pd (_mm256_mul_pd (y, _mm256_set1_pd (invLn2)), _mm256_set1_pd (shifter));
        const auto k = _mm256_sub_pd (t, _mm256_set1_pd (shifter));
        const auto r = _mm256_sub_pd (_mm256_sub_pd (y, _mm256_mul_pd (k, _mm256_set1_pd (ln2Hi))), _mm256_mul_pd (k, _mm256_set1_pd (ln2Lo)));

        const auto r2 = _mm256_mul_pd (r, r);
        const auto r4 = _mm256_mul_pd (r2, r2);
        auto pair = [r] (double a, double b) __attribute__ ((target ("avx2")))
                    { return _mm256_add_pd (_mm256_set1_pd (a), _mm256_mul_pd (r, _mm256_set1_pd (b))); };
        const auto q = _mm256_add_pd (_mm256_add_pd (pair (c2, c3), _mm256_mul_pd (r2, pair (c4, c5))),
                                      _mm256_mul_pd (r4, _mm256_add_pd (pair (c6, c7), _mm256_mul_pd (r2, pair (c8, c9)))));
        const auto p = _mm256_add_pd (r, _mm256_mul_pd (r2, q));

        const auto s = _mm256_castsi256_pd (_mm256_slli_epi64 (_mm256_add_epi64 (_mm256_castpd_si256 (t), _mm256_set1_epi64x (1023)), 52));
        const auto e = _mm256_add_pd (_mm256_mul_pd (s, p), _mm256_sub_pd (s, _mm256_set1_pd (1.0)));
        const auto result = _mm256_or_pd (_mm256_div_pd (e, _mm256_add_pd (e, _mm256_set1_pd (2.0))), _mm256_and_pd (signBit, x));

        return _mm256_blendv_pd (result, x, _mm256_cmp_pd (x, x, _CMP_UNORD_Q));
    }

    __attribute__ ((target ("avx2"))) void tanhAvx (float* data, int count, float drive) noexcept
    {
        const auto d = _mm_set1_ps (drive);
        int k = 0;
        for (; k + 8 <= count; k += 8)
        {
            const auto a = _mm_mul_ps (_mm_loadu_ps (data + k), d);
            const auto b = _mm_mul_ps (_mm_loadu_ps (data + k + 4), d);
            const auto ta = tanhQuad (_mm256_cvtps_pd (a));
            const auto tb = tanhQuad (_mm256_cvtps_pd (b));
            _mm_storeu_ps (data + k, _mm256_cvtpd_ps (ta));
            _mm_storeu_ps (data + k + 4, _mm256_cvtpd_ps (tb));
        }
        tanhSse (data + k, count - k, drive);
    }

    // Static initialisers may run before libgcc has read the processor's features.
    const bool haveAvx2 = (__builtin_cpu_init(), __builtin_cpu_supports ("avx2"));
#endif
}

namespace fastmath
{
    void tanhInPlaceWithoutAvx2 (float* data, int count, float drive) noexcept
    {
#if KT40_TANH_SSE
        tanhSse (data, count, drive);
#else
        for (int k = 0; k < count; ++k)
            data[k] = tanhScalar (drive * data[k]);
#endif
    }

    void tanhInPlace (float* data, int count, float drive) noexcept
    {
#if KT40_TANH_AVX
        if (haveAvx2)
            return tanhAvx (data, count, drive);
#endif
        tanhInPlaceWithoutAvx2 (data, count, drive);
    }
}

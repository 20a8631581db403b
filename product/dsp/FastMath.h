#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

/**
    Branch-free approximations for the compressor's inner loops, each within
    4 ulp of the correctly rounded single-precision result over the arguments
    the loops can give it.
    They are plain inline arithmetic, so the compiler can vectorise loops
    that call them, and they never touch errno.
*/
namespace fastmath
{
    inline float bitsToFloat (std::int32_t bits) noexcept
    {
        float f;
        std::memcpy (&f, &bits, sizeof f);
        return f;
    }

    inline std::int32_t floatToBits (float f) noexcept
    {
        std::int32_t bits;
        std::memcpy (&bits, &f, sizeof bits);
        return bits;
    }

    /** log2(x) for normal x > 0 (absolute error below 3e-7). 0 gives -127. */
    inline float log2 (float x) noexcept
    {
        const auto bits = floatToBits (x);
        auto exponent = (float) (((bits >> 23) & 0xff) - 127);
        auto m = bitsToFloat ((bits & 0x7fffff) | 0x3f800000);   // [1, 2)

        // Centre the mantissa on 1 so the series converges fast.
        const auto big = m > 1.41421356f;
        m *= big ? 0.5f : 1.0f;
        exponent += big ? 1.0f : 0.0f;

        const auto t = (m - 1.0f) / (m + 1.0f);
        const auto t2 = t * t;
        const auto lnM = 2.0f * t * (1.0f + t2 * (0.333333333f + t2 * (0.2f + t2 * (0.142857143f + t2 * 0.111111111f))));
        return exponent + lnM * 1.44269504f;
    }

    /** 2^y, y clamped to [-126, 127] (relative error below 2e-7). */
    inline float exp2 (float y) noexcept
    {
        y = y < -126.0f ? -126.0f : (y > 127.0f ? 127.0f : y);

        // Nearest integer, so the fraction lies in [-0.5, 0.5].
        const auto shifted = y + 0.5f;
        auto whole = (std::int32_t) shifted;
        whole -= shifted < (float) whole ? 1 : 0;
        const auto f = (y - (float) whole) * 0.693147181f;

        const auto p = 1.0f + f * (1.0f + f * (0.5f + f * (0.166666667f + f * (0.0416666667f
                          + f * (0.00833333333f + f * (0.00138888889f + f * 0.000198412698f))))));
        return bitsToFloat ((whole + 127) << 23) * p;
    }

    /** sin(x) for 0 <= x <= pi/2 (absolute error below 2e-7). */
    inline float sinQuarter (float x) noexcept
    {
        const auto x2 = x * x;
        return x * (1.0f + x2 * (-0.166666667f + x2 * (0.00833333333f + x2 * (-1.98412698e-4f
                         + x2 * (2.75573192e-6f + x2 * -2.50521084e-8f)))));
    }

    /** asin(x) for 0 <= x <= 1, evaluated in double precision (relative error below 4e-12)
        and rounded once, so it agrees with a correctly rounded asinf but vectorises. */
    inline float asinUnit (float value) noexcept
    {
        const auto x = (double) value;
        // Above 0.5, asin x = pi/2 - 2 asin sqrt ((1 - x) / 2) keeps the series short.
        const auto high = x > 0.5;
        const auto z = high ? (1.0 - x) * 0.5 : x * x;
        const auto s = high ? std::sqrt (z) : x;
        const auto series = s + s * z * (0.16666666665319985 + z * (0.075000006440835126 + z * (0.044642332327363948
                              + z * (0.030398235234659125 + z * (0.022125729141503681 + z * (0.019345123949633489
                              + z * (0.0053310952250260578 + z * 0.029432610231552858)))))));
        return (float) (high ? 1.5707963267948966 - 2.0 * series : series);
    }

    /** 10^t for 0 <= t <= 1 / ln 10, rounded where powf rounds it: as 1 + expm1 (t ln 10), so that
        10^t - 1 keeps the value powf's result would give it next to 1. */
    inline float pow10Small (float t) noexcept
    {
        const auto u = std::min (t * 2.30258509f, 1.0f);
        const auto expm1 = u * (1.0f + u * (0.5f + u * (0.166666667f + u * (0.0416666667f + u * (0.00833333333f
                               + u * (0.00138888889f + u * (0.000198412698f + u * (2.48015873e-5f
                               + u * (2.75573192e-6f + u * 2.75573192e-7f)))))))));
        return 1.0f + expm1;
    }
}

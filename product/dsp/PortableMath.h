#pragma once

#include <cstdint>
#include <cstring>
#include <limits>

/**
    The exponential, logarithm, powers of ten and tangent the compressor needs
    outside its vectorised loops, made of +, -, *, / and bit manipulation
    alone: C libraries round their own versions differently, these give the
    same bits on every IEEE-754 machine. The double versions stay within
    4 ulp of the exact result; the float ones are the double ones rounded
    once, so within 1 ulp of the correctly rounded float.

    Compile callers without contraction into fused multiply-adds
    (-ffp-contract=off): the split products below rely on each operation
    being rounded on its own.
*/
namespace fastmath
{
    namespace portable
    {
        // ln 2 in two parts: k * ln2Hi is exact for |k| < 2^20.
        constexpr double ln2Hi = 6.93147180369123816490e-01;
        constexpr double ln2Lo = 1.90821492927058770002e-10;
        constexpr double invLn2 = 1.4426950408889634;
        constexpr double ln10 = 2.302585092994046;
        constexpr double ln10Lo = -2.1707562233822494e-16;   // ln 10 - ln10
        constexpr double log10e = 0.4342944819032518;
        constexpr double halfPiHi = 1.5707963267948966;
        constexpr double halfPiLo = 6.123233995736766e-17;
        constexpr double shifter = 6755399441055744.0;   // 1.5 x 2^52: adding it rounds to an integer

        inline double powerOfTwo (std::int64_t k) noexcept   // -1022 <= k <= 1023
        {
            const auto bits = (std::uint64_t) (k + 1023) << 52;
            double d;
            std::memcpy (&d, &bits, sizeof d);
            return d;
        }

        /** a b = high + low exactly (Dekker's product, without fused multiply-adds). */
        inline void exactProduct (double a, double b, double& high, double& low) noexcept
        {
            constexpr double splitter = 134217729.0;   // 2^27 + 1
            const auto ca = splitter * a, cb = splitter * b;
            const auto aHi = ca - (ca - a), bHi = cb - (cb - b);
            const auto aLo = a - aHi, bLo = b - bHi;
            high = a * b;
            low = ((aHi * bHi - high) + aHi * bLo + aLo * bHi) + aLo * bLo;
        }

        /** e^(hi + lo) for a small correction lo. */
        inline double expOfSum (double hi, double lo) noexcept
        {
            if (hi != hi)
                return hi;

            // Beyond these the result is 0 or infinity anyway; the clamp keeps k in range.
            hi = hi < -800.0 ? -800.0 : (hi > 800.0 ? 800.0 : hi);

            // hi = k ln2 + r, |r| <= ln2 / 2; hi - k ln2Hi is exact.
            const auto k = (hi * invLn2 + shifter) - shifter;
            const auto r = (hi - k * ln2Hi) + (lo - k * ln2Lo);

            // The Taylor series to r^13: below 0.05 ulp left out for |r| <= 0.35.
            constexpr double c2 = 1.0 / 2, c3 = c2 / 3, c4 = c3 / 4, c5 = c4 / 5, c6 = c5 / 6, c7 = c6 / 7,
                             c8 = c7 / 8, c9 = c8 / 9, c10 = c9 / 10, c11 = c10 / 11, c12 = c11 / 12, c13 = c12 / 13;
            const auto q = c2 + r * (c3 + r * (c4 + r * (c5 + r * (c6 + r * (c7 + r * (c8 + r * (c9
                               + r * (c10 + r * (c11 + r * (c12 + r * c13))))))))));
            const auto p = 1.0 + (r + r * r * q);

            // In two steps, so results near overflow and in the subnormal range scale too.
            const auto whole = (std::int64_t) k;
            const auto half = whole / 2;
            return p * powerOfTwo (half) * powerOfTwo (whole - half);
        }
    }

    /** e^x for any double (NaN stays NaN; 0 below -745, infinity above 709.8). */
    inline double exp (double x) noexcept
    {
        return portable::expOfSum (x, 0.0);
    }

    /** ln x: -infinity for 0, NaN below 0 and for NaN. */
    inline double log (double x) noexcept
    {
        using namespace portable;

        if (! (x > 0.0))
            return x == 0.0 ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::quiet_NaN();
        if (x > std::numeric_limits<double>::max())
            return x;

        std::int64_t exponent = 0;
        if (x < std::numeric_limits<double>::min())
        {
            x *= 18014398509481984.0;   // 2^54: subnormals become normal
            exponent = -54;
        }

        std::uint64_t bits;
        std::memcpy (&bits, &x, sizeof bits);
        exponent += (std::int64_t) (bits >> 52) - 1023;
        bits = (bits & 0x000fffffffffffffull) | 0x3ff0000000000000ull;   // [1, 2)
        double m;
        std::memcpy (&m, &bits, sizeof m);

        // Centre the mantissa on 1: m in [sqrt 1/2, sqrt 2).
        if (m > 1.4142135623730951)
        {
            m *= 0.5;
            ++exponent;
        }

        // ln (1 + f) = 2 atanh s = f - (f^2/2 - s (f^2/2 + R)), s = f / (2 + f), R = 2s^2/3 + 2s^4/5 + ...
        const auto f = m - 1.0;   // exact
        const auto s = f / (2.0 + f);
        const auto z = s * s;   // below 0.0295
        const auto R = z * (2.0 / 3 + z * (2.0 / 5 + z * (2.0 / 7 + z * (2.0 / 9 + z * (2.0 / 11 + z * (2.0 / 13
                           + z * (2.0 / 15 + z * (2.0 / 17 + z * (2.0 / 19 + z * (2.0 / 21 + z * (2.0 / 23)))))))))));
        const auto halfSquare = 0.5 * f * f;
        const auto k = (double) exponent;
        return k * ln2Hi - ((halfSquare - (s * (halfSquare + R) + k * ln2Lo)) - f);
    }

    /** 10^x for any double, with x ln 10 taken exactly. */
    inline double pow10 (double x) noexcept
    {
        if (x != x)
            return x;

        x = x < -400.0 ? -400.0 : (x > 400.0 ? 400.0 : x);
        double hi, lo;
        portable::exactProduct (x, portable::ln10, hi, lo);
        return portable::expOfSum (hi, lo + x * portable::ln10Lo);
    }

    /** tan x for 0 <= x < pi/2. */
    inline double tan (double x) noexcept
    {
        using namespace portable;

        // Above pi/4, tan x = 1 / tan (pi/2 - x); pi/2 - x is exact but for its low part.
        const auto far = x > 0.7853981633974483;
        const auto y = far ? (halfPiHi - x) + halfPiLo : x;
        const auto z = y * y;   // below 0.62

        // Taylor series to y^21 and y^20.
        constexpr double s3 = -1.0 / 6, s5 = s3 / -20, s7 = s5 / -42, s9 = s7 / -72, s11 = s9 / -110, s13 = s11 / -156,
                         s15 = s13 / -210, s17 = s15 / -272, s19 = s17 / -342, s21 = s19 / -420;
        constexpr double c4 = 1.0 / 24, c6 = c4 / -30, c8 = c6 / -56, c10 = c8 / -90, c12 = c10 / -132, c14 = c12 / -182,
                         c16 = c14 / -240, c18 = c16 / -306, c20 = c18 / -380;
        const auto sine = y + y * z * (s3 + z * (s5 + z * (s7 + z * (s9 + z * (s11 + z * (s13 + z * (s15 + z * (s17
                              + z * (s19 + z * s21)))))))));
        const auto cosine = 1.0 - (0.5 * z - z * z * (c4 + z * (c6 + z * (c8 + z * (c10 + z * (c12 + z * (c14 + z * (c16
                                + z * (c18 + z * c20)))))))));
        return far ? cosine / sine : sine / cosine;
    }

    /** e^x, rounded once from double. */
    inline float exp (float x) noexcept             { return (float) exp ((double) x); }

    /** log10 x, rounded once from double: -infinity for 0, NaN below 0 and for NaN. */
    inline float log10 (float x) noexcept           { return (float) (log ((double) x) * portable::log10e); }

    /** 10^x, rounded once from double. */
    inline float pow10 (float x) noexcept           { return (float) pow10 ((double) x); }

    /** x^y for x > 0 and finite y, rounded once from double. */
    inline float pow (float x, float y) noexcept    { return (float) exp ((double) y * log ((double) x)); }

    /** tan x for 0 <= x < pi/2, rounded once from double. */
    inline float tan (float x) noexcept             { return (float) tan ((double) x); }
}

#include "product/dsp/FastMath.h"
#include "product/dsp/FastTanh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
    std::int32_t orderedBits (float x)
    {
        std::int32_t bits;
        std::memcpy (&bits, &x, sizeof bits);
        return bits < 0 ? std::numeric_limits<std::int32_t>::min() - bits : bits;
    }

    /** Distance in units in the last place between two floats of any sign. */
    std::int64_t ulpDistance (float a, float b)
    {
        return std::abs ((std::int64_t) orderedBits (a) - (std::int64_t) orderedBits (b));
    }

    float fromBits (std::uint32_t bits)
    {
        float x;
        std::memcpy (&x, &bits, sizeof x);
        return x;
    }
}

// Every 61st float from 0 up to where tanh rounds to 1, both signs, and through the
// vector path and the scalar tail alike, against tanh rounded once from double; the
// path of machines without AVX2 gives the same floats.
TEST (FastMath, TanhIsWithinOneUlpEverywhere)
{
    std::vector<float> arguments;
    for (std::uint32_t bits = 0; bits <= 0x41200000u; bits += 61)   // up to 10
        arguments.push_back (fromBits (bits));
    for (const auto x : { 1.0e-30f, 1.0e-8f, 0.5f, 9.01f, 20.0f, 1.0e30f, std::numeric_limits<float>::max(),
                          std::numeric_limits<float>::infinity() })
        arguments.push_back (x);

    const auto count = arguments.size();
    for (size_t i = 0; i < count; ++i)
        arguments.push_back (-arguments[i]);
    arguments.push_back (0.0f);   // an odd count, so the last value takes the scalar path

    auto results = arguments, narrow = arguments;
    fastmath::tanhInPlace (results.data(), (int) results.size(), 1.0f);
    fastmath::tanhInPlaceWithoutAvx2 (narrow.data(), (int) narrow.size(), 1.0f);
    EXPECT_EQ (std::memcmp (results.data(), narrow.data(), sizeof (float) * results.size()), 0);

    std::int64_t worst = 0;
    float worstAt = 0.0f;
    for (size_t i = 0; i < arguments.size(); ++i)
    {
        const auto expected = (float) std::tanh ((double) arguments[i]);
        const auto distance = ulpDistance (results[i], expected);
        if (distance > worst)
            worst = distance, worstAt = arguments[i];
    }

    EXPECT_LE (worst, 1) << "at " << worstAt;
    std::printf ("tanh: %zu arguments, worst %lld ulp\n", arguments.size(), (long long) worst);
}

TEST (FastMath, TanhKeepsSignsZeroesAndNaN)
{
    float values[] = { 0.0f, -0.0f, std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::infinity(), 2.0f };
    fastmath::tanhInPlace (values, 5, 1.0f);
    EXPECT_TRUE (values[0] == 0.0f && ! std::signbit (values[0]));
    EXPECT_TRUE (values[1] == 0.0f && std::signbit (values[1]));
    EXPECT_TRUE (std::isnan (values[2]));
    EXPECT_EQ (values[3], -1.0f);

    // The drive multiplies in single precision first.
    float driven[] = { 0.3f, 0.3f, 0.3f, 0.3f, 0.3f };
    fastmath::tanhInPlace (driven, 5, 1.9952623f);
    for (const auto y : driven)
        EXPECT_EQ (y, (float) std::tanh ((double) (0.3f * 1.9952623f)));
}

namespace
{
    /** The worst distance in ulps of f from reference (rounded once to float) over every
        stride-th float in [from, to]. */
    template <typename Fast, typename Reference>
    std::int64_t worstUlps (float from, float to, std::uint32_t stride, Fast fast, Reference reference, float& worstAt)
    {
        std::int64_t worst = 0;
        for (auto x = from; x <= to;)
        {
            const auto distance = ulpDistance (fast (x), (float) reference ((double) x));
            if (distance > worst)
                worst = distance, worstAt = x;

            std::uint32_t bits;
            std::memcpy (&bits, &x, sizeof bits);
            bits += stride;
            std::memcpy (&x, &bits, sizeof x);
        }
        return worst;
    }
}

// The compressor's own approximations over every third float its passes can give them: peaks
// from -80 dBFS up, gains down to -120 dB, the curve's exponents, the cell's angle, target
// gains, the release law's exponents (2 dB at 44.1 kHz up to the clamp).
TEST (FastMath, CompressorApproximationsStayWithinFourUlps)
{
    struct Case { const char* name; float from, to; std::int64_t (*measure) (float, float, float&); };
    const Case cases[] = {
        { "log2 of peaks", 1.0e-4f, 1.0e6f, [] (float a, float b, float& at)
              { return worstUlps (a, b, 3, [] (float x) { return fastmath::log2 (x); }, [] (double x) { return std::log2 (x); }, at); } },
        { "log2 of gains", 1.0e-6f, 1.0f, [] (float a, float b, float& at)
              { return worstUlps (a, b, 3, [] (float x) { return fastmath::log2 (x); }, [] (double x) { return std::log2 (x); }, at); } },
        { "exp2, negative", -126.0f, -1.0e-6f, [] (float a, float b, float& at)
              { return worstUlps (-b, -a, 3, [] (float x) { return fastmath::exp2 (-x); }, [] (double x) { return std::exp2 (-x); }, at); } },
        { "sin of a quarter turn", 1.0e-6f, 1.5707964f, [] (float a, float b, float& at)
              { return worstUlps (a, b, 3, [] (float x) { return fastmath::sinQuarter (x); }, [] (double x) { return std::sin (x); }, at); } },
        { "asin of a gain", 0.0f, 1.0f, [] (float a, float b, float& at)
              { return worstUlps (a, b, 3, [] (float x) { return fastmath::asinUnit (x); }, [] (double x) { return std::asin (x); }, at); } },
        { "10^t near 1", 2.0f / 110.25f * 0.05f, 0.4342945f, [] (float a, float b, float& at)
              { return worstUlps (a, b, 3, [] (float x) { return fastmath::pow10Small (x); }, [] (double x) { return std::pow (10.0, x); }, at); } },
    };

    for (const auto& c : cases)
    {
        auto at = 0.0f;
        const auto worst = c.measure (c.from, c.to, at);
        EXPECT_LE (worst, 4) << c.name << " at " << at;
        std::printf ("%-24s worst %lld ulp at %g\n", c.name, (long long) worst, (double) at);
    }
}

#include "product/dsp/FastMath.h"
#include "product/dsp/FastTanh.h"
#include "product/dsp/PortableMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <vector>

namespace
{
    /** The bits of a float or double as an integer that orders like the values. */
    template <typename Float>
    auto orderedBits (Float x)
    {
        using Bits = std::conditional_t<sizeof (Float) == 4, std::int32_t, std::int64_t>;
        Bits bits;
        std::memcpy (&bits, &x, sizeof bits);
        return bits < 0 ? std::numeric_limits<Bits>::min() - bits : bits;
    }

    /** Distance in units in the last place between two floats or doubles of any sign. */
    template <typename Float>
    std::int64_t ulpDistance (Float a, Float b)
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

// The set-up and gain functions in float, over every 251st float of the arguments the chain
// gives them (levels and ratios of levels, dB over 20, the knee's and the meters' exponents,
// the attack law's powers, the filter's prewarped cutoff), against long double.
TEST (FastMath, PortableFloatFunctionsAreWithinOneUlp)
{
    using Fast = float (*) (float);
    using Reference = long double (*) (long double);
    struct Case { const char* name; float from, to; Fast fast; Reference reference; };
    const Case cases[] = {
        { "log10 of levels", 1.0e-30f, 1.0e30f, [] (float x) { return fastmath::log10 (x); }, [] (long double x) { return log10l (x); } },
        { "10^x", 1.0e-7f, 38.0f, [] (float x) { return fastmath::pow10 (x); }, [] (long double x) { return powl (10.0L, x); } },
        { "10^-x", 1.0e-7f, 44.0f, [] (float x) { return fastmath::pow10 (-x); }, [] (long double x) { return powl (10.0L, -x); } },
        { "e^x", 1.0e-7f, 88.0f, [] (float x) { return fastmath::exp (x); }, [] (long double x) { return expl (x); } },
        { "e^-x", 1.0e-7f, 103.0f, [] (float x) { return fastmath::exp (-x); }, [] (long double x) { return expl (-x); } },
        { "x^(1/441)", 1.0e-5f, 0.5f, [] (float x) { return fastmath::pow (x, 1.0f / 441.0f); }, [] (long double x) { return powl (x, (long double) (1.0f / 441.0f)); } },
        { "x^(1/3840)", 1.0e-5f, 0.5f, [] (float x) { return fastmath::pow (x, 1.0f / 3840.0f); }, [] (long double x) { return powl (x, (long double) (1.0f / 3840.0f)); } },
        { "x^1", 1.0e-5f, 0.5f, [] (float x) { return fastmath::pow (x, 1.0f); }, [] (long double x) { return x; } },
        { "tan", 1.0e-7f, 1.5707963f, [] (float x) { return fastmath::tan (x); }, [] (long double x) { return tanl (x); } },
    };

    for (const auto& c : cases)
    {
        std::int64_t worst = 0;
        auto worstAt = 0.0f;
        for (auto x = c.from; x <= c.to; x = fromBits ((std::uint32_t) orderedBits (x) + 251u))
        {
            const auto expected = (float) c.reference ((long double) x);
            const auto distance = ulpDistance (c.fast (x), expected);
            if (distance > worst)
                worst = distance, worstAt = x;
        }

        EXPECT_LE (worst, 1) << c.name << " at " << worstAt;
        std::printf ("%-18s worst %lld ulp at %g\n", c.name, (long long) worst, (double) worstAt);
    }
}

// The double versions, at a million evenly spaced arguments of each range, against long double.
TEST (FastMath, PortableDoubleFunctionsAreWithinFourUlps)
{
    using Fast = double (*) (double);
    using Reference = long double (*) (long double);
    struct Case { const char* name; double from, to; Fast fast; Reference reference; };
    const Case cases[] = {
        { "e^x", -708.0, 709.0, [] (double x) { return fastmath::exp (x); }, [] (long double x) { return expl (x); } },
        { "e^x near 0", -1.0, 1.0, [] (double x) { return fastmath::exp (x); }, [] (long double x) { return expl (x); } },
        { "ln x", 1.0e-300, 1.0e300, [] (double x) { return fastmath::log (x); }, [] (long double x) { return logl (x); } },
        { "ln x near 1", 0.99, 1.01, [] (double x) { return fastmath::log (x); }, [] (long double x) { return logl (x); } },
        { "10^x of gains", -1.2, 1.2, [] (double x) { return fastmath::pow10 (x); }, [] (long double x) { return powl (10.0L, x); } },
        { "10^x", -300.0, 300.0, [] (double x) { return fastmath::pow10 (x); }, [] (long double x) { return powl (10.0L, x); } },
        { "tan", 0.0, 1.5707963267948966, [] (double x) { return fastmath::tan (x); }, [] (long double x) { return tanl (x); } },
        { "tan near pi/2", 1.57, 1.5707963267948966, [] (double x) { return fastmath::tan (x); }, [] (long double x) { return tanl (x); } },
    };

    constexpr int steps = 1000000;
    for (const auto& c : cases)
    {
        std::int64_t worst = 0;
        auto worstAt = 0.0;
        for (int i = 0; i <= steps; ++i)
        {
            const auto x = c.from + (c.to - c.from) * i / steps;
            const auto distance = ulpDistance (c.fast (x), (double) c.reference ((long double) x));
            if (distance > worst)
                worst = distance, worstAt = x;
        }

        EXPECT_LE (worst, 4) << c.name << " at " << worstAt;
        std::printf ("%-18s worst %lld ulp at %.17g\n", c.name, (long long) worst, worstAt);
    }
}

// The ends the chain relies on: a cell ratio of 0 or infinity gives a non-finite level, a
// held overshoot far above 0 dB overflows the ratio to infinity, NaN stays NaN.
TEST (FastMath, PortableFunctionsKeepTheirLimits)
{
    constexpr auto inf = std::numeric_limits<double>::infinity();
    constexpr auto infF = std::numeric_limits<float>::infinity();
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    struct Case { const char* name; double got, expected; };
    const Case cases[] = {
        { "e^-inf", fastmath::exp (-inf), 0.0 },
        { "e^inf", fastmath::exp (inf), inf },
        { "e^1000", fastmath::exp (1000.0), inf },
        { "e^-1000", fastmath::exp (-1000.0), 0.0 },
        { "e^0", fastmath::exp (0.0), 1.0 },
        { "e^-740, subnormal", fastmath::exp (-740.0), (double) expl (-740.0L) },
        { "ln 0", fastmath::log (0.0), -inf },
        { "ln inf", fastmath::log (inf), inf },
        { "ln 1", fastmath::log (1.0), 0.0 },
        { "ln of the smallest subnormal", fastmath::log (4.9406564584124654e-324), (double) logl (4.9406564584124654e-324L) },
        { "log10f 0", fastmath::log10 (0.0f), -infF },
        { "log10f inf", fastmath::log10 (infF), infF },
        { "log10f 10", fastmath::log10 (10.0f), 1.0 },
        { "10^100 in float", fastmath::pow10 (100.0f), infF },
        { "10^-100 in float", fastmath::pow10 (-100.0f), 0.0 },
        { "e^2600 in float", fastmath::exp (2600.0f), infF },
        { "10^1 in float", fastmath::pow10 (1.0f), 10.0 },
        { "10^0", fastmath::pow10 (0.0), 1.0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.got, c.expected) << c.name;

    for (const auto x : { fastmath::exp (nan), fastmath::log (nan), fastmath::log (-1.0), fastmath::pow10 (nan),
                          (double) fastmath::log10 (-1.0f), (double) fastmath::exp ((float) nan) })
        EXPECT_TRUE (std::isnan (x));
}

#include "CompressorCore.h"
#include "FastMath.h"
#include "PortableMath.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

CompressorCore::CompressorCore()
{
    setThreshold (-6.5f);
    slope = 0.25f;
    kneeDb = 2.0f;
    computeKnee();
    computeAttackExponent();
    // The release constants are fixed from 44.1 kHz; prepare deliberately keeps them, so the
    // release runs faster at higher rates.
    cellReleaseSamplesPerDb = (float) (sampleRate * 0.024);
    releaseRate = 1.0f / ((float) sampleRate * 0.0025f);
    cellReleaseFactor = fastmath::pow10 ((1.0f / cellReleaseSamplesPerDb) * 0.05f);
}

void CompressorCore::prepare (double newSampleRate)
{
    ringLength = std::clamp ((int) (newSampleRate * (double) 0.01f), 1, maxRingLength);
    sampleRate = newSampleRate;
    meterRelease = 1.0f - fastmath::exp (-1.0f / ((float) sampleRate * 0.1f));
    // Whatever the mode was last set at: the same settings attack alike at the same rate.
    computeAttackExponent();

    highPass.prepare (sampleRate);
    reset();
}

void CompressorCore::reset() noexcept
{
    // What was reduced before a stop or re-prepare has nothing to do with what plays next,
    // and the ring's old audio must not come out at a gain made for other audio.
    targetGain = 1.0f;
    cellState = 1.0f;
    heldOvershootDb = -1.0f;

    ringLeft.fill (0.0f);
    ringRight.fill (0.0f);
    ringIndex = 0;
    highPass.reset();
    gainDb = 1.0f;
}

void CompressorCore::setThreshold (float dB) noexcept
{
    thresholdDb = dB;
    thresholdLin = (float) fastmath::pow10 ((double) dB / 20.0);
    computeKnee();
}

void CompressorCore::setMode (bool limit) noexcept
{
    limitMode = limit;
    slope = limit ? 0.05f : 0.25f;
    computeAttackExponent();
    computeKnee();
}

void CompressorCore::computeAttackExponent() noexcept
{
    attackExponent = 1.0f / std::max ((float) sampleRate * (limitMode ? 0.0f : 0.01f), 1.0f);
}

void CompressorCore::computeKnee() noexcept
{
    const auto kl = fastmath::pow10 ((kneeDb + thresholdDb) * 0.05f);
    const auto tl = thresholdLin;
    auto b = 5.0f, lo = 0.1f, hi = 10000.0f;

    // Bisect (geometrically) for the b whose dB/dB slope at the knee end equals `slope`.
    for (int i = 0; i < 15; ++i)
    {
        const auto s = kl * b / (fastmath::exp ((kl - tl) * b) * (tl * b + 1.0f) - 1.0f);

        if (slope > s)
            hi = b;
        else
            lo = b;

        b = std::sqrt (hi * lo);
    }

    kneeExponent = b;
    kneeEndOutDb = 20.0f * fastmath::log10 ((1.0f - fastmath::exp (-(kl - tl) * b)) / b + tl);
    kneeEndLin = kl;
}

float CompressorCore::staticGain (float peak) const noexcept
{
    if (peak < 1.0e-4f || peak < thresholdLin)
        return 1.0f;

    if (peak < kneeEndLin)
        return ((1.0f - fastmath::exp (-(peak - thresholdLin) * kneeExponent)) / kneeExponent + thresholdLin) / peak;

    return fastmath::pow10 (((20.0f * fastmath::log10 (peak) - thresholdDb - kneeDb) * slope + kneeEndOutDb) * 0.05f) / peak;
}

void CompressorCore::process (float* const* channels, int numChannels, int numSamples) noexcept
{
    highPass.process (channels, numChannels == 2 ? 2 : 1, numSamples);
    processHighPassed (channels, numChannels, numSamples);
}

void CompressorCore::processHighPassed (float* const* channels, int numChannels, int numSamples) noexcept
{
    const auto stereo = numChannels == 2;

    for (int start = 0; start < numSamples; start += sectionSize)
        processSection (channels[0] + start, stereo ? channels[1] + start : nullptr,
                        std::min (sectionSize, numSamples - start));
}

// The vectorised passes run twice as wide on AVX2 machines: the clone is picked once, when
// the library loads. Same operations in the same order, so the same numbers either way.
// Not under the sanitizers: the loader runs the picker before their run-time is ready.
// ELF only: the picker is an ifunc, which Windows binaries do not have.
#if defined (__GNUC__) && ! defined (__clang__) && defined (__x86_64__) && defined (__ELF__) \
    && ! defined (__SANITIZE_THREAD__) && ! defined (__SANITIZE_ADDRESS__)
 #define KT40_WIDE_WHERE_AVAILABLE __attribute__ ((target_clones ("avx2", "default")))
#else
 #define KT40_WIDE_WHERE_AVAILABLE
#endif

namespace
{
    // In the log2 domain: 20 log10 x = dbPerLog2 * log2 x and 10^(y / 20) = 2^(y * log2PerDb).
    constexpr auto dbPerLog2 = 6.02059991f;
    constexpr auto log2PerDb = 0.166096405f;
    constexpr auto log2e = 1.44269504f;

    struct Curve
    {
        float thresholdDb, kneeDb, slope, thresholdLin, kneeEndLin, kneeExponent, kneeEndOutDb, releaseRate;
    };

    /** The target-gain release factor E = 10^t - 1 for a reduction the curve asks for.
        Faster release the more reduction the curve still asks for, never slower than at 2 dB.
        E is small, so its float value is set by how 10^t rounds next to 1: take 10^t as
        1 + expm1 (t ln 10), which rounds there as the C library's powf does. */
    inline float releaseFactorFor (float askedDb, float releaseRate) noexcept
    {
        return fastmath::pow10Small (std::max (2.0f, askedDb) * releaseRate * 0.05f) - 1.0f;
    }

    /** The static curve and the target-gain release factor for each of count peaks. */
    template <typename Count>
    inline void wantedGainsOf (const float* peaks, Count count, const Curve& c, float* __restrict wantedOut, float* __restrict releaseOut) noexcept
    {
        const auto tl = c.thresholdLin, kl = c.kneeEndLin, b = c.kneeExponent, invB = 1.0f / c.kneeExponent;
        const auto slope = c.slope, r = c.releaseRate;
        const auto aboveOffset = (-c.thresholdDb - c.kneeDb) * c.slope + c.kneeEndOutDb;

        for (int k = 0; k < (int) count; ++k)
        {
            const auto peak = peaks[k];
            const auto log2Peak = fastmath::log2 (peak);

            // One exponential serves both curve sections: 2^log2Above above the knee,
            // exp (-(peak - tl) b) inside it.
            const auto log2Above = (log2Peak * dbPerLog2 * slope + aboveOffset) * log2PerDb - log2Peak;
            const auto isAbove = peak >= kl;
            const auto power = fastmath::exp2 (isAbove ? log2Above : -(peak - tl) * b * log2e);
            const auto knee = ((1.0f - power) * invB + tl) / peak;
            auto wanted = ((peak < 1.0e-4f) | (peak < tl)) ? 1.0f : (isAbove ? power : knee);
            wanted = peak - peak == 0.0f ? wanted : std::numeric_limits<float>::quiet_NaN(); // NaN for inf and NaN peaks
            wantedOut[k] = wanted;

            // Below the knee's end the curve asks for less than 2 dB, so only above it does it count.
            releaseOut[k] = releaseFactorFor (isAbove ? -dbPerLog2 * log2Above : 0.0f, r);
        }
    }

    /** The static curve and the release factor for each peak. Most of a programme's samples
        lie below the threshold, where the curve asks for nothing: a group of eight such
        peaks takes the constants without the transcendental work. */
    void wantedGainsFor (const float* peaks, int numSamples, Curve c, float* __restrict wantedOut, float* __restrict releaseOut) noexcept
    {
        constexpr int group = 8;
        const auto quietRelease = releaseFactorFor (0.0f, c.releaseRate);
        int k = 0;

        for (; k + group <= numSamples; k += group)
        {
            auto loud = false;
            for (int j = 0; j < group; ++j)
                loud |= ! (peaks[k + j] < c.thresholdLin);

            if (loud)
            {
                wantedGainsOf (peaks + k, std::integral_constant<int, group>(), c, wantedOut + k, releaseOut + k);
            }
            else
            {
                for (int j = 0; j < group; ++j)
                {
                    wantedOut[k + j] = 1.0f;
                    releaseOut[k + j] = quietRelease;
                }
            }
        }

        wantedGainsOf (peaks + k, numSamples - k, c, wantedOut + k, releaseOut + k);
    }

    /** The cell's target v = asin (g) 2/pi for each target gain 0 <= g <= 1. */
    KT40_WIDE_WHERE_AVAILABLE
    void cellTargetsFor (const float* targetGains, int numSamples, float* __restrict out) noexcept
    {
        for (int k = 0; k < numSamples; ++k)
            out[k] = fastmath::asinUnit (targetGains[k]) * 0.63661975f;
    }

    /** The applied gain sin(h pi/2) and its level in dB for each cell state. */
    KT40_WIDE_WHERE_AVAILABLE
    void gainsFor (const float* cells, int numSamples, float* __restrict gainOut, float* __restrict dbOut) noexcept
    {
        for (int k = 0; k < numSamples; ++k)
        {
            const auto gain = fastmath::sinQuarter (cells[k] * 1.5707964f);
            gainOut[k] = gain;
            dbOut[k] = dbPerLog2 * fastmath::log2 (gain);
        }
    }
}

void CompressorCore::computeWantedGains (const float* left, const float* right, int numSamples) noexcept
{
    // Stereo link: one peak, so one gain, for both channels.
    auto* peaks = scratchA;
    if (right != nullptr)
        for (int k = 0; k < numSamples; ++k)
            peaks[k] = std::max (std::abs (left[k]), std::abs (right[k]));
    else
        for (int k = 0; k < numSamples; ++k)
            peaks[k] = std::abs (left[k]);

    const Curve curve { thresholdDb, kneeDb, slope, thresholdLin, kneeEndLin, kneeExponent, kneeEndOutDb, releaseRate };
    wantedGainsFor (peaks, numSamples, curve, wantedGain, releaseFactor);
}

void CompressorCore::processSection (float* left, float* right, int numSamples) noexcept
{
    computeWantedGains (left, right, numSamples);

    // 1. The target gain g depends on the input alone: run its recursion first, then find
    //    the cell's target v = asin (g) 2/pi for each sample.
    auto* targetGains = scratchB;
    auto* cellTargets = scratchA;
    {
        auto g = std::isfinite (targetGain) ? targetGain : 1.0f;

        for (int k = 0; k < numSamples; ++k)
        {
            targetGains[k] = g;

            // Branch-free: release and attack alternate at audio rate, which a predictor cannot
            // follow. A NaN wanted gain (from a NaN or infinite peak) makes both candidates NaN,
            // and the minimum with 1 then gives 1, as the finiteness check would.
            const auto wanted = wantedGain[k];
            const auto step = wanted - g;
            const auto released = g + step * releaseFactor[k];
            const auto attacked = g + step;
            g = wanted > g ? released : attacked;
            g = std::min (1.0f, g);
        }

        targetGain = g;
        cellTargetsFor (targetGains, numSamples, cellTargets);
    }

    // 2. The cell state h follows v: fast attack whose speed depends on the held overshoot,
    //    fixed-rate release.
    auto* cells = scratchC;
    {
        const auto p = attackExponent;
        auto attackFor = [p] (float heldDb) { return 1.0f - fastmath::pow (0.25f / std::max (0.5f, heldDb), p); };
        auto ratioFor = [] (float heldDb) { return fastmath::pow10 (heldDb * 0.05f) * (1.0f - 1.0e-5f); };
        const auto release = cellReleaseFactor;

        auto h = cellState;
        auto held = heldOvershootDb;
        auto attack = held == -1.0f ? 1.0f : attackFor (held);
        auto heldRatio = held == -1.0f ? 0.0f : ratioFor (held);

        for (int k = 0; k < numSamples; ++k)
        {
            const auto v = cellTargets[k];
            // For floats h, v >= 0, fl(h / v) < 1 (the overshoot's logarithm below 0) exactly when h < v.
            const auto rising = h < v;

            // The overshoot's logarithm is needed only when it may exceed the held one.
            if (! rising && (held == -1.0f || h > v * heldRatio || v == 0.0f))
            {
                auto l = 20.0f * fastmath::log10 (h / v);
                if (! std::isfinite (l))
                    l = 1.0f;

                const auto newHeld = held == -1.0f ? l : std::max (held, l);
                if (newHeld != held)
                {
                    held = newHeld;
                    attack = attackFor (held);
                    heldRatio = ratioFor (held);
                }
            }

            held = rising ? -1.0f : held;
            // Rising, the factor is the release (above 1); otherwise the attack (below 1).
            const auto released = std::min (1.0f, release * h);
            const auto towards = h + (v - h) * attack;
            h = rising ? released : towards;
            cells[k] = h;
        }

        cellState = h;
        heldOvershootDb = held;
    }

    // 3. The applied gain and its level in dB.
    auto* gains = scratchA;
    auto* gainsDb = scratchB;
    gainsFor (cells, numSamples, gains, gainsDb);

    // 4. The program signal leaves the look-ahead ring d samples late, times the gain; each
    //    slot is read before it takes the new sample. The published gain follows a deeper
    //    reduction at once and recovers with its 100 ms release.
    auto index = ringIndex;
    const auto d = ringLength;
    auto meter = gainDb.load (std::memory_order_relaxed);
    const auto release = meterRelease;

    for (int k = 0; k < numSamples; ++k)
    {
        meter = followGainDb (meter, gainsDb[k], release);

        const auto xL = left[k];
        const auto delayedL = ringLeft[(size_t) index];
        ringLeft[(size_t) index] = std::isfinite (xL) ? xL : 0.0f;
        left[k] = gains[k] * delayedL;

        if (right != nullptr)
        {
            const auto xR = right[k];
            const auto delayedR = ringRight[(size_t) index];
            ringRight[(size_t) index] = std::isfinite (xR) ? xR : 0.0f;
            right[k] = gains[k] * delayedR;
        }

        if (++index == d)
            index = 0;
    }

    gainDb.store (meter, std::memory_order_relaxed);
    ringIndex = index;
}

void CompressorCore::processDelayOnly (float* const* channels, int numChannels, int numSamples) noexcept
{
    const auto stereo = numChannels == 2;
    auto index = ringIndex;

    for (int k = 0; k < numSamples; ++k)
    {
        std::swap (channels[0][k], ringLeft[(size_t) index]);
        if (stereo)
            std::swap (channels[1][k], ringRight[(size_t) index]);

        if (++index == ringLength)
            index = 0;
    }

    ringIndex = index;
}

#pragma once

#include <cmath>

namespace quillon
{

/**
    One-pole peak envelope follower with separate attack and release
    coefficients. A coefficient for a time t (ms) at rate r is
    exp(C / (r * t * 0.001)), C = ln 0.368 (analog) or ln 0.1 (digital).
*/
struct EnvelopeDetector
{
    double detectorRate = 44100.0;
    double attackCoeff = 0.0;
    double releaseCoeff = 0.0;
    double envelope = 0.0;
    double analogTimeConstant = std::log (0.368);
    double digitalTimeConstant = std::log (0.1);
    bool useAnalogTimeConstant = true;
    bool outputInDb = false;

    /** The logarithm of the coefficient for a time. */
    double exponentFor (double milliseconds) const noexcept
    {
        const auto c = useAnalogTimeConstant ? analogTimeConstant : digitalTimeConstant;
        return c / (detectorRate * milliseconds * 0.001);
    }

    double coefficientFor (double milliseconds) const noexcept { return std::exp (exponentFor (milliseconds)); }

    void setAttackMs (double ms) noexcept  { attackCoeff = coefficientFor (ms); }
    void setReleaseMs (double ms) noexcept { releaseCoeff = coefficientFor (ms); }

    /** One step with input x; returns the envelope (linear, or dB with -96 for silence). */
    double process (float x) noexcept
    {
        const auto a = (double) std::abs (x);
        const auto k = envelope < a ? attackCoeff : releaseCoeff;
        envelope = (envelope - a) * k + a;

        if (! outputInDb)
            return envelope;

        return envelope <= 0.0 ? -96.0 : 20.0 * std::log10 (envelope);
    }
};

} // namespace quillon

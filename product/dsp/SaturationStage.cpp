#include "SaturationStage.h"
#include "FastTanh.h"
#include "Finite.h"
#include "PortableMath.h"

#include <algorithm>
#include <cmath>

SaturationStage::SaturationStage()
    : postGain ((float) fastmath::pow10 (1.0 / 20.0)),
      // Written before they are read: left uninitialised, their pages take memory
      // only once blocks reach them, not in every instance a host creates.
      envelopeBuffer (new float[(size_t) (maxBlockSize * oversamplingFactor)]),
      inverseBuffer (new float[(size_t) (maxBlockSize * oversamplingFactor)]),
      oversampling (maxBlockSize)
{
    setAmount (0.0f);
}

void SaturationStage::prepare (double sampleRate)
{
    detector.detectorRate = (double) (float) sampleRate;
    // The detector's own coefficients, with our exponential rather than the C library's.
    detector.attackCoeff = fastmath::exp (detector.exponentFor ((double) 0.01f));
    detector.releaseCoeff = fastmath::exp (detector.exponentFor (300.0));
    oversampling.reset();
}

void SaturationStage::reset() noexcept
{
    detector.envelope = 0.0;
    oversampling.reset();
}

void SaturationStage::setAmount (float thd) noexcept
{
    amount = thd;
    compensation = (float) fastmath::pow10 ((double) (compensationDbPerUnit * thd) / 20.0);
    drive = (float) fastmath::pow10 ((double) (12.0f * thd) / 20.0);
}

void SaturationStage::process (float* const* channels, int numChannels, int numSamples) noexcept
{
    const auto stereo = numChannels == 2;
    // Interleaved frames: left at 2i, right at 2i + 1 (meaningless in mono).
    auto* frames = oversampling.processUp (channels[0], stereo ? channels[1] : nullptr, numSamples);
    const auto n = numSamples * oversamplingFactor;
    auto* envelope = envelopeBuffer.get();

    // The detector runs at four times the rate, so its recursion is the stage's longest chain
    // of dependent steps: take both candidates, env k + a (1 - k) for the attack and the
    // release coefficient, and pick one, instead of choosing k before multiplying. The
    // envelope then differs from (env - a) k + a only in the last bits of a double.
    const auto attack = detector.attackCoeff, release = detector.releaseCoeff;
    const auto attackRest = 1.0 - attack, releaseRest = 1.0 - release;
    auto env = detector.envelope;

    for (int i = 0; i < n; ++i)
    {
        const auto left = frames[2 * i], right = frames[2 * i + 1];
        const auto a = (double) std::abs (stereo ? std::max (std::abs (left), std::abs (right)) : left);
        const auto attacked = env * attack + a * attackRest;
        const auto released = env * release + a * releaseRest;
        env = env < a ? attacked : released;
        envelope[i] = (float) std::max (env, 1.0e-7);
    }
    detector.envelope = env;

    auto* inverse = inverseBuffer.get();
    for (int i = 0; i < n; ++i)
        inverse[i] = 1.0f / envelope[i];

    for (int i = 0; i < n; ++i)
    {
        frames[2 * i] = inverse[i] * frames[2 * i];
        frames[2 * i + 1] = inverse[i] * frames[2 * i + 1];
    }

    fastmath::tanhInPlace (frames, 2 * n, drive);

    for (int i = 0; i < n; ++i)
    {
        const auto w = compensation * envelope[i] * postGain;
        frames[2 * i] = w * frames[2 * i];
        frames[2 * i + 1] = w * frames[2 * i + 1];
    }

    oversampling.processDown (channels[0], stereo ? channels[1] : nullptr, numSamples);

    // A NaN or infinity would stay in the envelope and the filter states for good.
    if (! std::isfinite (detector.envelope) || ! allFinite (channels, stereo ? 2 : 1, numSamples))
    {
        detector.envelope = 0.0;
        oversampling.reset();
    }
}

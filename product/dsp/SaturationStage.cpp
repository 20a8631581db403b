#include "SaturationStage.h"
#include "Finite.h"

SaturationStage::SaturationStage()
    : postGain ((float) std::pow (10.0, 1.0 / 20.0)),
      envelopeBuffer ((size_t) (maxBlockSize * oversamplingFactor), 0.0f),
      oversampling (2, 2, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false)
{
    oversampling.initProcessing ((size_t) maxBlockSize);
    setAmount (0.0f);
}

void SaturationStage::prepare (double sampleRate)
{
    detector.detectorRate = (double) (float) sampleRate;
    detector.setAttackMs ((double) 0.01f);
    detector.setReleaseMs (300.0);
    oversampling.reset();
}

void SaturationStage::setAmount (float thd) noexcept
{
    amount = thd;
    compensation = (float) std::pow (10.0, (double) (compensationDbPerUnit * thd) / 20.0);
    drive = (float) std::pow (10.0, (double) (12.0f * thd) / 20.0);
}

void SaturationStage::process (float* const* channels, int numChannels, int numSamples) noexcept
{
    const auto stereo = numChannels == 2;
    juce::dsp::AudioBlock<float> block (channels, stereo ? 2 : 1, (size_t) numSamples);
    auto up = oversampling.processSamplesUp (block);

    const auto n = (int) up.getNumSamples();
    auto* left = up.getChannelPointer (0);
    auto* right = stereo ? up.getChannelPointer (1) : nullptr;
    auto* envelope = envelopeBuffer.data();

    for (int i = 0; i < n; ++i)
    {
        const auto x = stereo ? std::max (std::abs (left[i]), std::abs (right[i])) : left[i];
        const auto e = (float) std::max (detector.process (x), 1.0e-7);
        envelope[i] = e;
        left[i] = (1.0f / e) * left[i];
        if (stereo)
            right[i] = (1.0f / e) * right[i];
    }

    const auto d = drive;
    for (int i = 0; i < n; ++i)
    {
        left[i] = std::tanh (d * left[i]);
        if (stereo)
            right[i] = std::tanh (d * right[i]);
    }

    for (int i = 0; i < n; ++i)
    {
        const auto w = compensation * envelope[i] * postGain;
        left[i] = w * left[i];
        if (stereo)
            right[i] = w * right[i];
    }

    oversampling.processSamplesDown (block);

    // A NaN or infinity would stay in the envelope and the filter states for good.
    if (! std::isfinite (detector.envelope) || ! allFinite (channels, stereo ? 2 : 1, numSamples))
    {
        detector.envelope = 0.0;
        oversampling.reset();
    }
}

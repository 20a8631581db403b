#include "StereoOversampler.h"
#include "Quad.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

/**
    One 2x stage, up or down. JUCE splits its coefficient list (direct-path
    all-passes, then the delayed path's without its leading delay) into a first
    part of n - n/2 sections for the direct path and the rest for the delayed
    path. Lanes 0 and 1 run the direct path, lanes 2 and 3 the delayed path,
    section by section; when the direct path has one section more, that first
    section runs on lanes 0 and 1 alone.
*/
struct StereoOversampler::Stage
{
    static constexpr int maxSections = 8;

    Stage (float transitionWidth, float stopbandDb)
    {
        auto design = juce::dsp::FilterDesign<float>::designIIRLowpassHalfBandPolyphaseAllpassMethod (transitionWidth, stopbandDb);
        juce::Array<float> list;

        for (int i = 0; i < design.directPath.size(); ++i)
            list.add (design.directPath.getObjectPointer (i)->coefficients[0]);
        for (int i = 1; i < design.delayedPath.size(); ++i)
            list.add (design.delayedPath.getObjectPointer (i)->coefficients[0]);

        const auto total = list.size();
        const auto delayedCount = total / 2;
        const auto directCount = total - delayedCount;
        hasLead = directCount > delayedCount;
        numPairs = delayedCount;
        jassert (numPairs >= 1 && numPairs <= maxSections);

        lead = list[0];
        const auto firstPaired = hasLead ? 1 : 0;
        for (int j = 0; j < numPairs; ++j)
        {
            const auto direct = list[firstPaired + j], delayed = list[directCount + j];
            coefficients[j][0] = coefficients[j][1] = direct;
            coefficients[j][2] = coefficients[j][3] = delayed;
        }

        reset();
    }

    void reset() noexcept
    {
        std::memset (states, 0, sizeof (states));
        std::memset (delay, 0, sizeof (delay));
    }

    /** JUCE clears tiny all-pass states after every block (not the down stage's delay). */
    void snapToZero() noexcept
    {
        for (auto& section : states)
            for (auto& s : section)
                if (! (s < -1.0e-8f || s > 1.0e-8f))
                    s = 0.0f;
    }

    /** Loads the coefficients and states into registers and runs body with a function that
        takes one input through the all-pass sections: lanes 0, 1 leave with the direct
        path's output, lanes 2, 3 with the delayed path's. The section count is a template
        argument, so that the states stay in registers. */
    template <int Pairs, bool Lead, typename Body>
    void withRegistersFixed (Body& body) noexcept
    {
        Quad a[Pairs], s[Pairs];
        for (int j = 0; j < Pairs; ++j)
        {
            a[j] = Quad::load (coefficients[j]);
            s[j] = Quad::load (states[j + 1]);
        }
        const auto leadCoefficient = Quad::fill (lead);
        auto leadState = Quad::load (states[0]);
        auto lastDelayed = Quad::load (delay);

        auto run = [&] (Quad x) noexcept
        {
            if constexpr (Lead)
            {
                const auto y = leadCoefficient * x + leadState;
                leadState = Quad::lowOfAHighOfB (x - leadCoefficient * y, leadState);
                x = Quad::lowOfAHighOfB (y, x);
            }

            for (int j = 0; j < Pairs; ++j)
            {
                const auto y = a[j] * x + s[j];
                s[j] = x - a[j] * y;
                x = y;
            }
            return x;
        };

        body (run, lastDelayed);

        for (int j = 0; j < Pairs; ++j)
            s[j].store (states[j + 1]);
        leadState.store (states[0]);
        lastDelayed.store (delay);
    }

    template <typename Body, int Pairs = 1>
    void withRegisters (Body&& body) noexcept
    {
        if (numPairs == Pairs)
        {
            if (hasLead)
                withRegistersFixed<Pairs, true> (body);
            else
                withRegistersFixed<Pairs, false> (body);
        }
        else if constexpr (Pairs < maxSections)
        {
            withRegisters<Body, Pairs + 1> (std::forward<Body> (body));
        }
    }

    /** One block: body runs with the registers (see withRegisters); then the tiny states are
        cleared as JUCE does after every block. In mono JUCE leaves the right channel's states
        alone, so lanes 1 and 3 are put back as they were first. */
    template <typename Body>
    void processBlock (bool mono, Body&& body) noexcept
    {
        {
            RightLanesKept kept (*this, mono);
            withRegisters (std::forward<Body> (body));
        }
        snapToZero();
    }

    /** Keeps lanes 1 and 3 (the right channel's) of the states as they were. */
    struct RightLanesKept
    {
        RightLanesKept (Stage& s, bool keep) noexcept : stage (s), active (keep)
        {
            if (active)
            {
                std::memcpy (saved, stage.states, sizeof (saved));
                savedDelay = stage.delay[1];
            }
        }

        ~RightLanesKept()
        {
            if (! active)
                return;
            for (int j = 0; j <= maxSections; ++j)
                stage.states[j][1] = saved[j][1], stage.states[j][3] = saved[j][3];
            stage.delay[1] = savedDelay;
        }

        Stage& stage;
        bool active;
        float saved[maxSections + 1][4];
        float savedDelay = 0.0f;
    };

    bool hasLead = false;
    int numPairs = 0;
    float lead = 0.0f;
    alignas (16) float coefficients[maxSections][4] {};
    alignas (16) float states[maxSections + 1][4] {};   // [0]: the leading section's
    alignas (16) float delay[4] {};                     // the down stage's last delayed-path output, lanes 0 and 1
};

namespace
{
    /** The filters' own delay as JUCE computes it (their phase delay near DC), once per process. */
    float filterDelaySamples()
    {
        static const auto delay = juce::dsp::Oversampling<float> (2, 2, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR,
                                                                  true, false).getLatencyInSamples();
        return delay;
    }
}

StereoOversampler::StereoOversampler (int maxBlockSize)
    : twice (new float[(size_t) maxBlockSize * 2 * 2]),
      fourTimes (new float[(size_t) maxBlockSize * 4 * 2])
{
    // JUCE's maximum-quality settings for two 2x stages.
    for (int n = 0; n < 2; ++n)
    {
        upStages[n] = std::make_unique<Stage> (0.10f * (n == 0 ? 0.5f : 1.0f), -90.0f + 10.0f * (float) n);
        downStages[n] = std::make_unique<Stage> (0.12f * (n == 0 ? 0.5f : 1.0f), -75.0f + 10.0f * (float) n);
    }

    // JUCE's integer-latency compensation: the delay up to the next whole sample, kept
    // between 0.618 and 1.618 samples, where its first-order Thiran all-pass behaves best.
    const auto filterDelay = filterDelaySamples();
    auto fraction = 1.0f - (filterDelay - std::floor (filterDelay));
    if (fraction == 1.0f)
        fraction = 0.0f;
    else if (fraction < 0.618f)
        fraction += 1.0f;

    latencySamples = (int) std::lround (filterDelay + fraction);
    delaysFraction = fraction > 0.0f;
    fractionWhole = (int) std::floor (fraction);
    auto fractionPart = fraction - (float) fractionWhole;
    if (fractionPart < 0.618f && fractionWhole >= 1)
    {
        ++fractionPart;
        --fractionWhole;
    }
    fractionAlpha = (1.0f - fractionPart) / (1.0f + fractionPart);
}

StereoOversampler::~StereoOversampler() = default;

void StereoOversampler::reset() noexcept
{
    for (auto* stage : { upStages[0].get(), upStages[1].get(), downStages[0].get(), downStages[1].get() })
        stage->reset();

    for (auto& state : fractionStates)
        state = {};
}

float* StereoOversampler::processUp (const float* left, const float* right, int numFrames) noexcept
{
    const auto mono = right == nullptr;

    upStages[0]->processBlock (mono, [&, out = twice.get()] (auto&& run, Quad&)
    {
        for (int i = 0; i < numFrames; ++i)
        {
            const auto r = mono ? 0.0f : right[i];
            run (Quad::of (left[i], r, left[i], r)).store (out + 4 * i);
        }
    });

    upStages[1]->processBlock (mono, [&, in = twice.get(), out = fourTimes.get()] (auto&& run, Quad&)
    {
        for (int i = 0; i < 2 * numFrames; ++i)
            run (Quad::loadPairTwice (in + 2 * i)).store (out + 4 * i);
    });

    return fourTimes.get();
}

void StereoOversampler::processDown (float* left, float* right, int numFrames) noexcept
{
    const auto mono = right == nullptr;
    const auto half = Quad::fill (0.5f);

    downStages[1]->processBlock (mono, [&, in = fourTimes.get(), out = twice.get()] (auto&& run, Quad& lastDelayed)
    {
        for (int i = 0; i < 2 * numFrames; ++i)
        {
            const auto y = run (Quad::load (in + 4 * i));
            ((lastDelayed + y) * half).storePair (out + 2 * i);
            lastDelayed = Quad::highTwice (y);
        }
    });

    downStages[0]->processBlock (mono, [&, in = twice.get()] (auto&& run, Quad& lastDelayed)
    {
        for (int i = 0; i < numFrames; ++i)
        {
            const auto y = run (Quad::load (in + 4 * i));
            const auto out = (lastDelayed + y) * half;
            left[i] = out.lane0();
            if (! mono)
                right[i] = out.lane1();
            lastDelayed = Quad::highTwice (y);
        }
    });

    if (delaysFraction)
        completeDelay (left, right, numFrames);
}

void StereoOversampler::completeDelay (float* left, float* right, int numFrames) noexcept
{
    // JUCE's order of operations, output = further + alpha (nearer - last output), for the
    // same numbers; nearer and further are the delay line's taps after its whole samples.
    const auto alpha = fractionAlpha;
    const auto afterWhole = fractionWhole > 0;
    auto step = [alpha, afterWhole] (FractionState& s, float x) noexcept
    {
        const auto nearer = afterWhole ? s.previous : x;
        const auto further = afterWhole ? s.beforePrevious : s.previous;
        s.output = further + alpha * (nearer - s.output);
        s.beforePrevious = s.previous;
        s.previous = x;
        return s.output;
    };

    auto l = fractionStates[0], r = fractionStates[1];

    // Both channels in one loop, so that their recursions overlap.
    if (right != nullptr)
    {
        for (int i = 0; i < numFrames; ++i)
        {
            left[i] = step (l, left[i]);
            right[i] = step (r, right[i]);
        }
        fractionStates[1] = r;
    }
    else
    {
        for (int i = 0; i < numFrames; ++i)
            left[i] = step (l, left[i]);
    }

    fractionStates[0] = l;
}

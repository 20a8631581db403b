#include "DemoSignal.h"

#include <cmath>

namespace
{
    constexpr double twoPi = 6.283185307179586;
    constexpr double bpm = 120.0;

    /** Small LCG so the noise is identical on every platform and library version. */
    struct Noise
    {
        uint32_t state = 0x1234567u;
        float next() noexcept
        {
            state = state * 1664525u + 1013904223u;
            return (float) ((double) (state >> 8) / 8388608.0 - 1.0);
        }
    };

    double midiToHz (int note) { return 440.0 * std::pow (2.0, (note - 69) / 12.0); }

    /** Section loudness over time: verse, a quiet break, a loud chorus, a fade. */
    double sectionGain (double t)
    {
        if (t < 6.0)  return 0.5;
        if (t < 9.0)  return 0.04;                       // quiet passage, about -28 dB
        if (t < 16.0) return 1.0;
        if (t < 18.0) return 0.06;                       // second quiet passage
        return 0.06 + 0.44 * ((t - 18.0) / 2.0);         // swell back in
    }
}

juce::AudioBuffer<float> makeDemoSignal (double sampleRate, double seconds)
{
    const auto numSamples = (int) std::lround (sampleRate * seconds);
    juce::AudioBuffer<float> buffer (2, numSamples);
    buffer.clear();

    const auto beat = 60.0 / bpm;
    const int bassLine[] = { 33, 33, 36, 38, 33, 33, 40, 38 };   // A1 ...
    const int leadLine[] = { 69, 72, 76, 74, 72, 69, 67, 64 };

    Noise noise;
    double kickPhase = 0.0, bassPhase = 0.0, leadPhase = 0.0;
    float hatState = 0.0f, snareState = 0.0f;

    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);

    for (int i = 0; i < numSamples; ++i)
    {
        const auto t = i / sampleRate;
        const auto beatPos = t / beat;
        const auto beatIndex = (int) beatPos;
        const auto inBeat = (beatPos - beatIndex) * beat;          // seconds since the beat
        const auto inEighth = std::fmod (t, beat / 2.0);

        // Kick on every beat: a falling sine with a fast decay.
        const auto kickFreq = 45.0 + 120.0 * std::exp (-inBeat * 30.0);
        kickPhase += twoPi * kickFreq / sampleRate;
        const auto kick = std::sin (kickPhase) * std::exp (-inBeat * 9.0);

        // Snare on beats 2 and 4: a tone plus high-passed noise.
        const auto white = noise.next();
        const auto snareEnv = (beatIndex % 2 == 1) ? std::exp (-inBeat * 18.0) : 0.0;
        const auto snareNoise = white - snareState;
        snareState = white;
        const auto snare = snareEnv * (0.5 * snareNoise + 0.3 * std::sin (twoPi * 190.0 * inBeat));

        // Closed hats on eighths, panned right.
        const auto hatNoise = white - hatState;
        hatState = 0.6f * white;
        const auto hat = 0.15 * hatNoise * std::exp (-inEighth * 60.0);

        // Bass: one note per beat, a soft-clipped saw, panned centre.
        const auto bassNote = bassLine[beatIndex % 8];
        bassPhase += midiToHz (bassNote) / sampleRate;
        bassPhase -= std::floor (bassPhase);
        const auto bassEnv = std::exp (-inBeat * 2.5);
        const auto bass = 0.5 * std::tanh (2.0 * (2.0 * bassPhase - 1.0)) * bassEnv;

        // Lead: slow sine melody with vibrato, panned left.
        const auto leadNote = leadLine[(beatIndex / 2) % 8];
        leadPhase += twoPi * midiToHz (leadNote) * (1.0 + 0.003 * std::sin (twoPi * 5.0 * t)) / sampleRate;
        const auto lead = 0.18 * std::sin (leadPhase) * (1.0 - std::exp (-inBeat * 20.0));

        const auto g = 0.5 * sectionGain (t); // loud sections peak just below full scale
        const auto drums = 0.8 * kick + 0.55 * snare;
        left[i]  = (float) (g * (drums + bass + 0.4 * hat + 1.0 * lead));
        right[i] = (float) (g * (drums + bass + 1.0 * hat + 0.4 * lead));
    }

    // Short fades so the file starts and ends without clicks.
    const auto fade = juce::jmin (numSamples / 2, (int) (0.005 * sampleRate));
    for (int ch = 0; ch < 2; ++ch)
    {
        buffer.applyGainRamp (ch, 0, fade, 0.0f, 1.0f);
        buffer.applyGainRamp (ch, numSamples - fade, fade, 1.0f, 0.0f);
    }

    return buffer;
}

/*
 * Measures magnitude and phase over frequency by sending one long signal of stepped sine tones
 * through a fresh processor. tones() plans a settling stretch and an analysis window for each
 * tone, and componentAt() reads the same window from input and output, so their quotient is the
 * complex gain. The gains are then related to the tone nearest 1 kHz, and the two -3 dB edges are
 * searched for in the result. Tones, gains and result vectors share one index, so the result must
 * arrive with empty vectors.
 */
#include "DatasheetRun.h"

#include "product/KT40AudioProcessor.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>

namespace
{
    using namespace datasheetRun;

    constexpr double rate = 48000.0, lowestHz = 5.0, highestHz = 23900.0, stepsPerOctave = 12.0;
    constexpr double windowSeconds = 0.05;
    // The high-passes ring at 20 Hz and die away in about 0.3 s to far under what is read;
    // above 200 Hz their ringing is already small against the tone.
    constexpr double lowSettleSeconds = 0.4, highSettleSeconds = 0.15, slowBelowHz = 200.0;

    struct Tone
    {
        // Both counts are in samples. hz() is the frequency really played, which can differ a
        // little from the one asked for because cycles and window are whole numbers.
        int cycles = 0, window = 0;
        juce::int64 settle = 0;
        double hz() const { return cycles * rate / window; }
    };

    /** 1/12 octave apart from 5 Hz, with 100 Hz, 1 kHz and the top put in; each a whole number of cycles in its window. */
    std::vector<Tone> tones()
    {
        std::vector<double> wanted;
        for (int k = 0;; ++k)
        {
            const auto hz = lowestHz * std::pow (2.0, k / stepsPerOctave);
            if (hz >= highestHz)
                break;
            // Grid tones within 0.03 octave (about 2 %) of 100 Hz or 1 kHz give way to the exact
            // ones added below: k = 92 gives 1015.9 Hz, 0.023 octave off, and is dropped.
            if (std::abs (std::log2 (hz / 100.0)) > 0.03 && std::abs (std::log2 (hz / 1000.0)) > 0.03)
                wanted.push_back (hz);
        }
        for (auto hz : { 100.0, 1000.0, highestHz })
            wanted.push_back (hz);
        std::sort (wanted.begin(), wanted.end());

        std::vector<Tone> list;
        for (auto hz : wanted)
        {
            Tone t;
            // At 1 kHz this gives 50 cycles in 2400 samples. At 5 Hz a quarter of a cycle would
            // round to 0, so one full cycle is taken and the window grows to 9600 samples.
            t.cycles = std::max (1, (int) std::lround (hz * windowSeconds));
            t.window = (int) std::lround (t.cycles * rate / hz);
            t.settle = (juce::int64) ((hz < slowBelowHz ? lowSettleSeconds : highSettleSeconds) * rate);
            list.push_back (t);
        }
        return list;
    }

    /** The component at `cycles` per window of length samples. */
    std::complex<double> componentAt (const float* x, int length, int cycles)
    {
        // One DFT bin, left unscaled: the caller divides two sums of the same length, so any
        // factor would cancel.
        std::complex<double> sum;
        const auto step = juce::MathConstants<double>::twoPi * cycles / length;
        for (int n = 0; n < length; ++n)
            sum += (double) x[n] * std::polar (1.0, -step * n);
        return sum;
    }

    /** Where the response crosses -3 dB between two tones, interpolated on the log-frequency scale. */
    float crossingHz (const FrequencyResponseData& r, size_t below, size_t above)
    {
        const auto a = r.magnitudeDb[below], b = r.magnitudeDb[above];
        // Equal levels would divide by zero, so the lower tone is returned then. Levels of -4 and
        // -2 dB give part = 0.5, the geometric mean of the two frequencies.
        const auto part = b != a ? (-3.0 - a) / (b - a) : 0.0;
        return (float) std::exp (std::log (r.hz[below]) + part * (std::log (r.hz[above]) - std::log (r.hz[below])));
    }
}

size_t nearestTone (const FrequencyResponseData& r, float hz)
{
    // The size stands for "none yet" and is also what an empty response returns. Distance is a
    // ratio of frequencies, so hz must be above zero; of two equally near tones the first wins.
    auto nearest = r.hz.size();
    for (size_t i = 0; i < r.hz.size(); ++i)
        if (nearest == r.hz.size() || std::abs (std::log (r.hz[i] / hz)) < std::abs (std::log (r.hz[nearest] / hz)))
            nearest = i;
    return nearest;
}

bool measureFrequencyResponse (const RenderOptions& options, float levelDb, FrequencyResponseData& r, juce::String& error)
{
    auto processor = freshProcessor (options, rate, error);
    if (processor == nullptr)
        return false;

    r.sampleRate = rate;
    r.levelDb = levelDb;

    // One tone after another with a continuous phase: each settles, then its window is read.
    const auto list = tones();
    std::vector<float> input;
    std::vector<juce::int64> windowStarts;
    const auto peak = fromDb (levelDb);
    double phase = 0.0;
    for (const auto& t : list)
    {
        const auto step = juce::MathConstants<double>::twoPi * t.hz() / rate;
        // Taken before the tone is appended, while the size of the input is still the tone's first
        // sample.
        windowStarts.push_back ((juce::int64) input.size() + t.settle);
        for (juce::int64 i = 0; i < t.settle + t.window; ++i)
        {
            input.push_back ((float) (peak * std::sin (phase)));
            // The phase is carried into the next tone, so the signal has no jump that would excite
            // the processor anew; wrapping keeps it small and precise.
            phase = std::fmod (phase + step, juce::MathConstants<double>::twoPi);
        }
    }
    // The offsets in windowStarts are applied to both signals below, so the output must line up
    // with the input and be at least as long.
    const auto output = runThrough (*processor, input, true);

    std::vector<std::complex<double>> gains;
    for (size_t i = 0; i < list.size(); ++i)
    {
        const auto& t = list[i];
        const auto in = componentAt (input.data() + windowStarts[i], t.window, t.cycles);
        const auto out = componentAt (output.data() + windowStarts[i], t.window, t.cycles);
        gains.push_back (out / in);
        r.hz.push_back ((float) t.hz());
    }

    // r.hz must be complete here, since its index picks the gain. The reference tone itself then
    // lies at 0 dB, which both edge searches build on.
    const auto reference = std::abs (gains[(size_t) nearestTone (r, 1000.0f)]);
    r.gainAt1kHzDb = toDb (reference);
    for (const auto& g : gains)
    {
        const auto db = toDb (std::abs (g) / reference);
        r.magnitudeDb.push_back (db);
        // A phase too weak to measure becomes NaN rather than being left out, so the vectors keep
        // the same length.
        r.phaseDegrees.push_back (db >= FrequencyResponseData::measurableDb ? (float) juce::radiansToDegrees (std::arg (g))
                                                                           : std::numeric_limits<float>::quiet_NaN());
    }

    const auto oneK = nearestTone (r, 1000.0f);
    // Upwards from the lowest tone to the first rise through -3 dB. When even the lowest tone is
    // above that, lowMinus3DbHz keeps the value it came with.
    for (size_t i = 1; i <= oneK; ++i)
        if (r.magnitudeDb[i] >= -3.0f && r.magnitudeDb[i - 1] < -3.0f)
        {
            r.lowMinus3DbHz = crossingHz (r, i - 1, i);
            break;
        }
    // The first tone to fall below ends the search. Its lower neighbour is still at or above -3
    // dB, because the search starts next to the 0 dB reference.
    for (size_t i = oneK + 1; i < r.hz.size(); ++i)
        if (r.magnitudeDb[i] < -3.0f)
        {
            r.highMinus3DbHz = crossingHz (r, i - 1, i);
            break;
        }
    return true;
}

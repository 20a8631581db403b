/*
 * Measures aliasing by playing stepped tones through a processor set to full THD and sorting each
 * tone's spectrum into harmonics and everything else. sweepBins picks the tones, and
 * measureAliasing joins them into one long input, runs it once and cuts one window per tone from
 * the output. Every tone fits the window a whole number of times, so its harmonics fall on exact
 * bins and what aliases lands mostly between them.
 */
#include "DatasheetRun.h"
#include "ToneAnalysis.h"

#include "product/KT40AudioProcessor.h"

#include <cmath>

namespace
{
    using namespace datasheetRun;

    namespace sweep
    {
        constexpr double rate = 48000.0, settleSeconds = 0.15, lowestHz = 1000.0, highestHz = 20000.0, stepsPerOctave = 12.0, audibleHz = 20000.0;
        constexpr float levelDb = -6.0f;
        constexpr int window = 4096;
    }

    /** Tones on whole bins of the window, 1/12 octave apart from 1 kHz up to 20 kHz. */
    std::vector<int> sweepBins()
    {
        using namespace sweep;
        std::vector<int> bins;
        const auto binHz = rate / window;
        for (int j = 0;; ++j)
        {
            const auto hz = lowestHz * std::pow (2.0, j / stepsPerOctave);
            // Bins are 48000 / 4096 = 11.72 Hz apart, so 1 kHz becomes bin 85. The last step would
            // reach 20159 Hz and is held at bin 1706, just under 20 kHz.
            const auto bin = std::min ((int) std::lround (hz / binHz), (int) (highestHz / binHz));
            // Keeps the list strictly rising, so a bin that rounding or the upper limit repeats is
            // taken once.
            if (bins.empty() || bin > bins.back())
                bins.push_back (bin);
            if (hz >= highestHz)
                return bins;
        }
    }
}

bool measureAliasing (const RenderOptions& options, AliasingData& a, juce::String& error)
{
    using namespace sweep;
    // Works on a copy, so the caller's options keep their own THD setting.
    auto saturated = options;
    saturated.thdPercent = 100.0f;
    auto processor = freshProcessor (saturated, rate, error);
    if (processor == nullptr)
        return false;

    a.sampleRate = rate;
    a.levelDb = levelDb;
    a.windowLength = window;

    // One tone after another with a continuous phase; each settles before its window.
    const auto bins = sweepBins();
    // 7200 samples to settle plus the window of 4096 make 11296 per tone.
    const auto settle = (juce::int64) (settleSeconds * rate), stepLength = settle + window;
    std::vector<float> input ((size_t) (stepLength * (juce::int64) bins.size()));
    double phase = 0.0;
    const auto peak = fromDb (levelDb);
    for (size_t i = 0; i < input.size(); ++i)
    {
        input[i] = (float) (peak * std::sin (phase));
        // Carrying the phase over avoids a click where the frequency changes, and wrapping it
        // keeps the sine's argument small over the long signal.
        phase = std::fmod (phase + juce::MathConstants<double>::twoPi * bins[(size_t) ((juce::int64) i / stepLength)] / window,
                           juce::MathConstants<double>::twoPi);
    }
    const auto output = runThrough (*processor, input, true);

    for (size_t s = 0; s < bins.size(); ++s)
    {
        auto spectrum = toneAnalysis::spectrumDb (output.data() + (juce::int64) s * stepLength + settle, window);
        const auto tone = bins[s];
        std::vector<bool> harmonic (spectrum.size(), false);
        // DC is grouped with the harmonics, so an offset is not taken for aliasing.
        harmonic[0] = true;
        // For bin 85 this marks 85, 170 and on to 2040. Its 25th harmonic, at 2125, folds back to
        // 4096 - 2125 = 1971, which is no multiple of 85 and so counts as other.
        for (auto h = tone; h <= window / 2; h += tone)
            harmonic[(size_t) h] = true;

        auto largestHarmonic = -200.0f, largestOther = -200.0f, largestAudibleOther = -200.0f;
        size_t otherBin = 0;
        for (size_t b = 0; b < spectrum.size(); ++b)
        {
            if (b == (size_t) tone)
                continue;
            if (harmonic[b])
                largestHarmonic = std::max (largestHarmonic, spectrum[b]);
            else
            {
                if (spectrum[b] > largestOther)
                {
                    largestOther = spectrum[b];
                    otherBin = b;
                }
                // The audible figure stops at 20 kHz, bin 1706, while largestOther covers the
                // spectrum up to its end.
                if ((double) b * rate / window <= audibleHz)
                    largestAudibleOther = std::max (largestAudibleOther, spectrum[b]);
            }
        }

        a.toneHz.push_back ((float) (tone * rate / window));
        a.toneDb.push_back (spectrum[(size_t) tone]);
        a.largestHarmonicDb.push_back (largestHarmonic);
        a.largestOtherDb.push_back (largestOther);
        a.largestOtherHz.push_back ((float) ((double) otherBin * rate / window));
        a.largestAudibleOtherDb.push_back (largestAudibleOther);
        // Must come last, since the move empties the spectrum that the lines above still read. All
        // the lists grow by one entry per tone and share its index.
        a.spectraDb.push_back (std::move (spectrum));
    }
    return true;
}

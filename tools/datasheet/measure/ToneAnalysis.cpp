#include "ToneAnalysis.h"

#include <cmath>

namespace toneAnalysis
{
    namespace
    {
        constexpr double twoPi = 6.283185307179586476925286766559;

        float toDb (double linear) { return linear > 0.0 ? (float) (20.0 * std::log10 (linear)) : -200.0f; }

        /** cos and sin of every whole fraction of a cycle the window holds, so phases repeat exactly. */
        struct Twiddles
        {
            explicit Twiddles (int length) : cosines ((size_t) length), sines ((size_t) length)
            {
                for (int i = 0; i < length; ++i)
                {
                    cosines[(size_t) i] = std::cos (twoPi * i / length);
                    sines[(size_t) i] = std::sin (twoPi * i / length);
                }
            }
            std::vector<double> cosines, sines;
        };
    }

    float thdPlusNoiseDb (const float* samples, int length, int cycles)
    {
        if (length <= 0)
            return -200.0f;

        const Twiddles t (length);
        double dc = 0.0, re = 0.0, im = 0.0;
        for (int i = 0, phase = 0; i < length; ++i, phase = (phase + cycles) % length)
        {
            dc += samples[i];
            re += samples[i] * t.cosines[(size_t) phase];
            im += samples[i] * t.sines[(size_t) phase];
        }
        dc /= length;
        re *= 2.0 / length;
        im *= 2.0 / length;

        // The residual itself rather than a difference of powers, which would lose everything below about -150 dB.
        double total = 0.0, residual = 0.0;
        for (int i = 0, phase = 0; i < length; ++i, phase = (phase + cycles) % length)
        {
            const double x = samples[i];
            const auto r = x - dc - re * t.cosines[(size_t) phase] - im * t.sines[(size_t) phase];
            total += x * x;
            residual += r * r;
        }
        return total > 0.0 ? toDb (std::sqrt (residual / total)) : -200.0f;
    }

    std::vector<float> spectrumDb (const float* samples, int length)
    {
        std::vector<float> bins;
        if (length <= 0)
            return bins;

        const Twiddles t (length);
        bins.reserve ((size_t) length / 2 + 1);
        for (int k = 0; k <= length / 2; ++k)
        {
            double re = 0.0, im = 0.0;
            for (int i = 0, phase = 0; i < length; ++i)
            {
                re += samples[i] * t.cosines[(size_t) phase];
                im += samples[i] * t.sines[(size_t) phase];
                phase += k;
                if (phase >= length)
                    phase -= length;
            }
            // A sine of peak A gives A / 2 in each of its two bins; DC and the top bin have no twin.
            const auto scale = k == 0 || 2 * k == length ? 1.0 / length : 2.0 / length;
            bins.push_back (toDb (std::sqrt (re * re + im * im) * scale));
        }
        return bins;
    }
}

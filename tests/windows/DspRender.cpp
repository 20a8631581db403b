// The DSP stages the processor runs (input high-pass, saturation, compressor)
// over raw samples, built for Linux and cross-built for Windows, so the two
// platforms' numbers can be compared bit for bit on the same input.
//
// Usage: kt40-dsp-render IN.f32 OUT.f32 RATE THD LIMIT THRESHOLD_DB BLOCK
//   IN and OUT: stereo, interleaved little-endian 32-bit floats.

#include "product/dsp/CompressorCore.h"
#include "product/dsp/HighPassChain.h"
#include "product/dsp/SaturationStage.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

int main (int argc, char** argv)
{
    if (argc != 8)
    {
        std::fprintf (stderr, "usage: kt40-dsp-render IN.f32 OUT.f32 RATE THD LIMIT THRESHOLD_DB BLOCK\n");
        return 2;
    }

    std::ifstream in (argv[1], std::ios::binary);
    const std::vector<char> bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
    const auto rate = std::atof (argv[3]);
    const auto thd = (float) std::atof (argv[4]);
    const auto limit = std::atoi (argv[5]) != 0;
    const auto thresholdDb = (float) std::atof (argv[6]);
    const auto block = std::atoi (argv[7]);

    if (! in.good() && ! in.eof())
        return 2;

    if (block < 1 || block > SaturationStage::maxBlockSize || rate <= 0.0)
        return 2;

    const auto frames = (int) (bytes.size() / (2 * sizeof (float)));
    std::vector<float> samples ((size_t) frames * 2);
    std::copy (bytes.begin(), bytes.begin() + (std::ptrdiff_t) (samples.size() * sizeof (float)),
               reinterpret_cast<char*> (samples.data()));

    // Large: the stages hold their buffers inside.
    auto highPass = std::make_unique<HighPassChain>();
    auto saturation = std::make_unique<SaturationStage>();
    auto compressor = std::make_unique<CompressorCore>();
    highPass->prepare (rate);
    saturation->prepare (rate);
    saturation->setAmount (thd);
    compressor->prepare (rate);
    compressor->setMode (limit);
    compressor->setThreshold (thresholdDb);

    std::vector<float> left ((size_t) block), right ((size_t) block);
    float* channels[] { left.data(), right.data() };

    for (int start = 0; start < frames; start += block)
    {
        const auto n = std::min (block, frames - start);

        for (int i = 0; i < n; ++i)
        {
            left[(size_t) i] = samples[(size_t) (2 * (start + i))];
            right[(size_t) i] = samples[(size_t) (2 * (start + i) + 1)];
        }

        highPass->process (channels, 2, n);
        if (thd > 0.0f)
            saturation->process (channels, 2, n);
        compressor->process (channels, 2, n);

        for (int i = 0; i < n; ++i)
        {
            samples[(size_t) (2 * (start + i))] = left[(size_t) i];
            samples[(size_t) (2 * (start + i) + 1)] = right[(size_t) i];
        }
    }

    std::ofstream out (argv[2], std::ios::binary);
    out.write (reinterpret_cast<const char*> (samples.data()), (std::streamsize) (samples.size() * sizeof (float)));
    return out.good() ? 0 : 1;
}

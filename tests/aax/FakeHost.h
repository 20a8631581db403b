#pragma once

#include "plugin/aax/EffectParameters.h"
#include "plugin/aax/HostDescription.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace aax_testing
{

using namespace quillon::aax;

/** A host that answers stem-format questions for the formats it is given. */
struct FormatHost : HostDescription
{
    explicit FormatHost (std::set<StemFormat> f) : formats (std::move (f)) {}

    bool hasStemFormatFeature() const override { return true; }
    bool supportsStemFormat (StemFormat f) const override { return formats.count (f) != 0; }

    std::set<StemFormat> formats;
};

/** The host's side of one instance; it records what the plug-in tells it. */
struct FakeHost : HostController
{
    explicit FakeHost (double rate = 48000.0, StemFormat format = StemFormats::stereo)
        : sampleRate (rate), input (format), output (format) {}

    double getSampleRate() const override { return sampleRate; }
    StemFormat getInputStemFormat() const override { return input; }
    StemFormat getOutputStemFormat() const override { return output; }
    void setSignalLatency (int samples) override { latencies.push_back (samples); }
    void parameterValueSet (const std::string& id, double value) override { values[id] = value; }
    void touchParameter (const std::string& id) override { gestures.push_back ("touch " + id); }
    void releaseParameter (const std::string& id) override { gestures.push_back ("release " + id); }

    double sampleRate;
    StemFormat input, output;
    std::vector<int> latencies;
    std::map<std::string, double> values;
    std::vector<std::string> gestures;
};

/** An instance set up by its host, as after the host's initialisation call. */
struct Instance
{
    explicit Instance (double rate = 48000.0, StemFormat format = StemFormats::stereo)
        : host (rate, format), effect (host)
    {
        initResult = effect.effectInit();
    }

    FakeHost host;
    EffectParameters effect;
    std::int32_t initResult = 0;
};

} // namespace aax_testing

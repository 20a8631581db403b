/*
 * Turns the measured data into one JSON text: settings, static curve, the time response at each
 * rate, and latency and null figures. Most values pass through number(), which rounds them and
 * leaves a void var, written as null, where there is no measurement. The objects made with new are
 * handed to juce::var, which counts references and frees them, so nothing is deleted here.
 */
#include "Datasheet.h"

#include <cmath>

namespace
{
    /** Rounded to a thousandth, so the file stays short; nothing where a value was not measured. */
    juce::var number (double v, bool measured = true)
    {
        // JSON has no notation for NaN or infinity, so these become null as well.
        if (! measured || ! std::isfinite (v))
            return {};
        // 12.34567 becomes 12.346.
        return std::round (v * 1000.0) / 1000.0;
    }

    // Values that are not finite keep their place as null, so curves that belong together still
    // match by index.
    juce::var numbers (const std::vector<float>& values)
    {
        juce::Array<juce::var> list;
        list.ensureStorageAllocated ((int) values.size());
        for (auto v : values)
            list.add (number (v));
        return list;
    }

    juce::var stepTimes (const StepTimes& t)
    {
        auto* o = new juce::DynamicObject();
        // A negative time is the mark for "not measured" and is written as null, not as -1.
        o->setProperty ("to63ms", number (t.to63Ms, t.to63Ms >= 0.0f));
        o->setProperty ("to90ms", number (t.to90Ms, t.to90Ms >= 0.0f));
        return o;
    }
}

juce::String datasheetJson (const DatasheetData& data)
{
    auto* root = new juce::DynamicObject();
    // Holds the root from the start, so the whole tree is released when the function returns.
    juce::var rootVar (root);
    root->setProperty ("settings", data.settings);

    const auto& c = data.staticCurve;
    auto* curve = new juce::DynamicObject();
    curve->setProperty ("sampleRate", c.sampleRate);
    curve->setProperty ("inputDb", numbers (c.inputDb));
    curve->setProperty ("outputDb", numbers (c.outputDb));
    curve->setProperty ("computedDb", numbers (c.computedDb));
    // The ratio can be 0 although something was reduced, when nothing well above the knee was;
    // that is null too.
    curve->setProperty ("ratio", number (c.ratio, c.reduces && c.ratio > 0.0f));
    curve->setProperty ("kneeStartDb", number (c.kneeStartDb, c.reduces));
    curve->setProperty ("kneeEndDb", number (c.kneeEndDb, c.reduces));
    root->setProperty ("staticCurve", curve);

    juce::Array<juce::var> responses;
    for (const auto& r : data.timeResponses)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty ("sampleRate", r.sampleRate);
        o->setProperty ("reductionSeconds", numbers (r.reductionSeconds));
        o->setProperty ("reductionDb", numbers (r.reductionDb));
        // The spacing of the envelope's points, which carry no times of their own; it must match
        // the one-millisecond windows of the measurement.
        o->setProperty ("envelopeMs", 1);
        o->setProperty ("envelopeDb", numbers (r.envelopeDb));
        o->setProperty ("attack", stepTimes (r.attack));
        o->setProperty ("release", stepTimes (r.release));
        responses.add (o);
    }
    root->setProperty ("timeResponse", responses);

    const auto& l = data.latency;
    auto* latency = new juce::DynamicObject();
    latency->setProperty ("reportedSamples", l.reportedSamples);
    latency->setProperty ("measuredSamples", l.measuredSamples);
    // Written without rounding: this is a linear difference, and 0.0002 would turn into 0 and look
    // like an exact match.
    latency->setProperty ("bypassMaxDifference", l.bypassMaxDifference);
    // An exact match is -inf and so appears as null.
    latency->setProperty ("neutralMaxDifferenceDb", number (l.neutralMaxDifferenceDb));
    root->setProperty ("latencyAndNull", latency);

    return juce::JSON::toString (rootVar);
}

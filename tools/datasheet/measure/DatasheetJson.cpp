/*
 * Turns the measured figures into JSON text in two stages: datasheetJson() builds a tree of
 * juce::var objects, then write() prints it recursively. Most rounding happens while the tree is
 * built, and a value passed through number() that was not measured or is not finite becomes an
 * empty var, printed as null. write() prints doubles that lie on a thousandth through
 * thousandths() and leaves other scalars to JUCE.
 */
#include "Datasheet.h"

#include <cmath>

namespace
{
    /** Rounded to a thousandth, so the file stays short; nothing where a value was not measured. */
    juce::var number (double v, bool measured = true, double steps = 1000.0)
    {
        if (! measured || ! std::isfinite (v))
            return {};
        // Rounds to 1/steps: 0.12345 becomes 0.123 with 1000 and 0.1 with 10.
        return std::round (v * steps) / steps;
    }

    // Keeps one entry per value, with null in place of a NaN, so parallel lists such as hz and
    // phaseDegrees still match by index.
    juce::var numbers (const std::vector<float>& values, double steps = 1000.0)
    {
        juce::Array<juce::var> list;
        list.ensureStorageAllocated ((int) values.size());
        for (auto v : values)
            list.add (number (v, true, steps));
        return list;
    }

    /** Exactly as rounded, without a binary fraction's long tail, and the same text on every system. */
    juce::String thousandths (double v)
    {
        // Works in whole thousandths: -0.05 becomes -50, whose magnitude gives 0 before the point
        // and 50 after it; padded to 050 and trimmed to 05, that prints -0.05. The sign comes from
        // the rounded units, so -0.0004 prints 0.
        const auto units = std::llround (v * 1000.0);
        const auto magnitude = units < 0 ? -units : units;
        juce::String s (units < 0 ? "-" : ""); // never "-0"
        s << juce::String (magnitude / 1000);
        if (auto fraction = magnitude % 1000; fraction != 0)
        {
            // Without the padding, 5 thousandths would read as .5. The trimming ends because the
            // fraction is not zero and so holds another digit.
            auto digits = juce::String (fraction).paddedLeft ('0', 3);
            while (digits.endsWithChar ('0'))
                digits = digits.dropLastCharacters (1);
            s << "." << digits;
        }
        return s;
    }

    /** A value number() rounded; any other (a difference that must not read as 0) keeps every digit. */
    bool isThousandths (double v)
    {
        // The range first: llround of a value past 64 bits is undefined.
        return std::abs (v) < 1.0e12 && std::abs (v * 1000.0 - (double) std::llround (v * 1000.0)) < 1.0e-6;
    }

    // An empty list counts as scalars too and prints as [] on one line.
    bool holdsOnlyScalars (const juce::Array<juce::var>& list)
    {
        for (const auto& item : list)
            if (item.isArray() || item.isObject())
                return false;
        return true;
    }

    /** Objects one member a line, lists of numbers on one line each: a reader can still scan
        the file, and its tens of thousands of spectrum values take no line of their own. */
    void write (juce::MemoryOutputStream& out, const juce::var& v, int indent)
    {
        // The padding for members and items, one level deeper than the closing bracket, which
        // lines up with the caller's indent.
        const auto pad = juce::String::repeatedString (" ", indent + 2);
        if (auto* object = v.getDynamicObject())
        {
            out << "{\n";
            const auto& members = object->getProperties();
            for (int i = 0; i < members.size(); ++i)
            {
                // Names go through JUCE's writer for their quotes and escapes.
                out << pad << juce::JSON::toString (members.getName (i).toString()) << ": ";
                write (out, members.getValueAt (i), indent + 2);
                out << (i + 1 < members.size() ? ",\n" : "\n");
            }
            out << juce::String::repeatedString (" ", indent) << "}";
        }
        else if (auto* list = v.getArray())
        {
            // spectraDb is a list of lists: it opens over several lines, while each spectrum
            // inside stays on one.
            const auto oneLine = holdsOnlyScalars (*list);
            out << (oneLine ? "[" : "[\n");
            for (int i = 0; i < list->size(); ++i)
            {
                if (! oneLine)
                    out << pad;
                write (out, list->getReference (i), indent + 2);
                if (i + 1 < list->size())
                    out << (oneLine ? ", " : ",\n");
                else if (! oneLine)
                    out << "\n";
            }
            out << (oneLine ? "" : juce::String::repeatedString (" ", indent)) << "]";
        }
        else if (v.isDouble() && std::isfinite ((double) v) && isThousandths ((double) v))
        {
            out << thousandths ((double) v);
        }
        else
        {
            // Strings, integers, null and doubles finer than a thousandth end up here; a
            // difference of 0.0000001 would read as 0 if it went through thousandths().
            out << juce::JSON::toString (v, true);
        }
    }

    // Negative times mean the change was too small to read, and become null. The returned var
    // takes a counted reference to the new object, which frees it later.
    juce::var stepTimes (const StepTimes& t)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty ("to63ms", number (t.to63Ms, t.to63Ms >= 0.0f));
        o->setProperty ("to90ms", number (t.to90Ms, t.to90Ms >= 0.0f));
        return o;
    }
}

juce::String datasheetJson (const DatasheetData& data)
{
    auto* root = new juce::DynamicObject();
    // Owns the tree: root is reference-counted, and each section made with new below is held once
    // setProperty() wraps it in a var. The raw pointers stay usable while their parent holds them.
    // Members print in the order they are set.
    juce::var rootVar (root);
    root->setProperty ("settings", data.settings);

    const auto& c = data.staticCurve;
    auto* curve = new juce::DynamicObject();
    curve->setProperty ("sampleRate", c.sampleRate);
    curve->setProperty ("inputDb", numbers (c.inputDb));
    curve->setProperty ("outputDb", numbers (c.outputDb));
    curve->setProperty ("computedDb", numbers (c.computedDb));
    // A curve can reduce and still have no ratio, when its slope is flat; the 0 stored for that
    // becomes null.
    curve->setProperty ("ratio", number (c.ratio, c.reduces && c.ratio > 0.0f));
    // 0 dB is a valid knee position, so the flag and not the value decides.
    curve->setProperty ("kneeStartDb", number (c.kneeStartDb, c.reduces));
    curve->setProperty ("kneeEndDb", number (c.kneeEndDb, c.reduces));
    curve->setProperty ("nominalRatio", number (c.nominalRatio));
    root->setProperty ("staticCurve", curve);

    auto* burst = new juce::DynamicObject();
    // Has to match the tone burstSignal() generates.
    burst->setProperty ("toneHz", 1000);
    burst->setProperty ("lowDb", number (data.burst.lowDb));
    burst->setProperty ("highDb", number (data.burst.highDb));
    burst->setProperty ("seconds", juce::Array<juce::var> { datasheetSignals::beforeBurst, datasheetSignals::burst, datasheetSignals::afterBurst });
    root->setProperty ("burst", burst);

    juce::Array<juce::var> responses;
    for (const auto& r : data.timeResponses)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty ("sampleRate", r.sampleRate);
        o->setProperty ("reductionSeconds", numbers (r.reductionSeconds));
        o->setProperty ("reductionDb", numbers (r.reductionDb));
        // Entry i of envelopeDb covers millisecond i.
        o->setProperty ("envelopeMs", 1);
        o->setProperty ("envelopeDb", numbers (r.envelopeDb));
        o->setProperty ("attack", stepTimes (r.attack));
        o->setProperty ("release", stepTimes (r.release));
        responses.add (o);
    }
    root->setProperty ("timeResponse", responses);

    const auto& f = data.frequencyResponse;
    auto* response = new juce::DynamicObject();
    response->setProperty ("sampleRate", f.sampleRate);
    response->setProperty ("levelDb", number (f.levelDb));
    response->setProperty ("hz", numbers (f.hz));
    response->setProperty ("magnitudeDb", numbers (f.magnitudeDb));
    response->setProperty ("phaseDegrees", numbers (f.phaseDegrees));
    response->setProperty ("gainAt1kHzDb", number (f.gainAt1kHzDb));
    response->setProperty ("lowMinus3DbHz", number (f.lowMinus3DbHz, f.lowMinus3DbHz > 0.0f));
    response->setProperty ("highMinus3DbHz", number (f.highMinus3DbHz, f.highMinus3DbHz > 0.0f));
    root->setProperty ("frequencyResponse", response);

    const auto& d = data.distortion;
    auto* distortion = new juce::DynamicObject();
    distortion->setProperty ("inputDb", numbers (d.inputDb));
    juce::Array<juce::var> curves;
    for (const auto& c : d.curves)
    {
        auto* o = new juce::DynamicObject();
        // A null here marks the curve measured at the settings as given.
        o->setProperty ("thdPercent", number (c.thdPercent, c.thdPercent >= 0.0f));
        o->setProperty ("thdPlusNoiseDb", numbers (c.thdPlusNoiseDb));
        curves.add (o);
    }
    distortion->setProperty ("curves", curves);
    distortion->setProperty ("spectrumInputDb", d.spectrumInputDb);
    // Entry i of spectrumDb lies at i times this frequency.
    distortion->setProperty ("spectrumBinHz", d.binHz);
    distortion->setProperty ("spectrumDb", numbers (d.spectrumDb));
    distortion->setProperty ("harmonicsDb", numbers (d.harmonicsDb));
    root->setProperty ("distortion", distortion);

    const auto& a = data.aliasing;
    auto* aliasing = new juce::DynamicObject();
    aliasing->setProperty ("sampleRate", a.sampleRate);
    aliasing->setProperty ("levelDb", a.levelDb);
    aliasing->setProperty ("windowLength", a.windowLength);
    aliasing->setProperty ("toneHz", numbers (a.toneHz));
    aliasing->setProperty ("toneDb", numbers (a.toneDb));
    aliasing->setProperty ("largestHarmonicDb", numbers (a.largestHarmonicDb));
    aliasing->setProperty ("largestOtherDb", numbers (a.largestOtherDb));
    aliasing->setProperty ("largestOtherHz", numbers (a.largestOtherHz));
    // The key spells out the 20 kHz limit that the field calls audible.
    aliasing->setProperty ("largestOtherTo20kHzDb", numbers (a.largestAudibleOtherDb));
    juce::Array<juce::var> spectra;
    for (const auto& spectrum : a.spectraDb)
        spectra.add (numbers (spectrum, 10.0)); // a tenth of a dB is plenty here and keeps the file short
    aliasing->setProperty ("spectraDb", spectra);
    root->setProperty ("aliasing", aliasing);

    const auto& l = data.latency;
    auto* latency = new juce::DynamicObject();
    latency->setProperty ("reportedSamples", l.reportedSamples);
    latency->setProperty ("measuredSamples", l.measuredSamples);
    // Not passed through number(): a linear difference under 0.0005 would be rounded to 0 and read
    // as an exact match.
    latency->setProperty ("bypassMaxDifference", l.bypassMaxDifference);
    // Minus infinity, the mark of an exact match, comes out as null.
    latency->setProperty ("neutralMaxDifferenceDb", number (l.neutralMaxDifferenceDb));
    latency->setProperty ("settingsInputDb", number (l.settingsInputDb));
    latency->setProperty ("settingsMaxDifferenceDb", number (l.settingsMaxDifferenceDb));
    root->setProperty ("latencyAndNull", latency);

    juce::MemoryOutputStream out;
    write (out, rootVar, 0);
    return out.toString();
}

/*
 * Runs one processor on behalf of a host and keeps a normalised copy of its parameter values.
 * effectInit comes first: it fixes the layout, prepares the processor and fills the parameter
 * tables that the ID-based calls search. Values from the host and changes reported by the
 * processor both end in applyToProcessor, but only the second path tells the host. process then
 * runs the audio in place and picks the bypass route from a flag that applyToProcessor maintains.
 */
#include "EffectParameters.h"
#include "ProcessorFactory.h"
#include "ResultCodes.h"

#include <cmath>

namespace quillon::aax
{

namespace
{
    // Some control surfaces cannot cope with more steps.
    constexpr int maxSteps = 2048;

    // The group in the category's upper 16 bits decides: JUCE numbers its meter categories from
    // 0x00020000, which shifts down to 2.
    bool isMeter (const juce::AudioProcessorParameter& p)
    {
        return (((unsigned) p.getCategory() & 0xffff0000u) >> 16) == 2;
    }
}

EffectParameters::EffectParameters (HostController& h)
    : host (h), processor (createProcessor())
{
    processor->addListener (this);
}

// The listener is removed while the processor still exists; the members are destroyed only after
// this body.
EffectParameters::~EffectParameters()
{
    processor->removeListener (this);
}

// A refused layout returns before anything is prepared or registered, so the parameter list stays
// as it was.
std::int32_t EffectParameters::effectInit()
{
    juce::AudioProcessor::BusesLayout layout;

    if (! fullLayoutFromMainBuses (*processor, channelSetFor (host.getInputStemFormat()),
                                   channelSetFor (host.getOutputStemFormat()), layout)
        || ! processor->setBusesLayout (layout))
        return Result::unimplemented;

    const auto sampleRate = host.getSampleRate();
    processor->setRateAndBufferSizeDetails (sampleRate, maxBlockSize);
    processor->prepareToPlay (sampleRate, maxBlockSize);
    // Read after prepareToPlay, since a processor may only work out its latency there.
    host.setSignalLatency (processor->getLatencySamples());

    addParameters();
    return Result::success;
}

// Rebuilds both tables from scratch, so pointers from findParameter do not survive a call.
void EffectParameters::addParameters()
{
    parameters.clear();
    values.clear();

    // This is a copy, so appending the bypass below leaves the processor's own list alone.
    juce::Array<juce::AudioProcessorParameter*> list (processor->getParameters());
    auto* bypass = processor->getBypassParameter();

    if (bypass == nullptr)
    {
        ownedBypass = std::make_unique<juce::AudioParameterBool> (juce::ParameterID { masterBypassId }, "Master Bypass", false);
        bypass = ownedBypass.get();
    }

    if (! list.contains (bypass))
        list.add (bypass);

    // Meters are skipped but still use up their position. With three parameters, the second a
    // meter, and no bypass of the processor's own, the IDs are "0", "2" and masterBypassId, stored
    // at indices 0, 1 and 2.
    for (int i = 0; i < list.size(); ++i)
    {
        auto* p = list.getUnchecked (i);

        if (isMeter (*p))
            continue;

        HostParameter h;
        // Saved automation finds parameters by position; the string IDs the
        // other formats use would break it.
        h.id = p == bypass ? std::string (masterBypassId) : std::to_string (i);
        h.name = p->getName (31).toStdString();
        h.shortName = p->getName (4).toStdString();
        h.defaultValue = p->getDefaultValue();
        h.discrete = p->isDiscrete();
        h.automatable = p->isAutomatable();
        // JUCE's default step count for a continuous parameter, 0x7fffffff, becomes 2048; a switch
        // keeps its 2.
        h.numSteps = (std::uint32_t) juce::jmin (p->getNumSteps(), maxSteps);
        h.category = p->getCategory();
        h.orientationNormal = ! p->isOrientationInverted();
        h.source = p;

        parameters.push_back (h);
        // Pushed together with the parameter, so one index from indexOf serves both vectors.
        values.push_back (p->getValue());
    }

    masterBypass = bypass->getValue() >= 0.5f;
}

const HostParameter* EffectParameters::findParameter (const std::string& id) const
{
    const auto i = indexOf (id);
    return i < 0 ? nullptr : &parameters[(size_t) i];
}

int EffectParameters::indexOf (const std::string& id) const
{
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].id == id)
            return (int) i;

    return -1;
}

// Expects an index from indexOf and a value already limited to 0..1. setValue does not notify
// listeners, so a change that arrived through the listener callback does not come round again.
void EffectParameters::applyToProcessor (int index, double value)
{
    auto& p = parameters[(size_t) index];
    values[(size_t) index] = value;
    p.source->setValue ((float) value);

    if (p.id == masterBypassId)
        masterBypass = value >= 0.5;
}

std::int32_t EffectParameters::updateParameterNormalizedValue (const std::string& id, double value)
{
    const auto i = indexOf (id);

    if (i < 0)
        return Result::invalidParameterId;

    // jlimit passes NaN through; the value in force stays, in the host's copy too.
    if (! std::isfinite (value))
        return Result::success;

    // An out-of-range value is clamped rather than refused: 1.3 is applied as 1.0.
    applyToProcessor (i, juce::jlimit (0.0, 1.0, value));
    return Result::success;
}

std::int32_t EffectParameters::setParameterNormalizedValue (const std::string& id, double value)
{
    const auto i = indexOf (id);

    if (i < 0)
        return Result::invalidParameterId;

    if (! std::isfinite (value))
        return Result::success;

    value = juce::jlimit (0.0, 1.0, value);
    applyToProcessor (i, value);
    // The host gets the clamped value, the same one that was stored and applied.
    host.parameterValueSet (id, value);
    return Result::success;
}

std::int32_t EffectParameters::getParameterNormalizedValue (const std::string& id, double& value) const
{
    const auto i = indexOf (id);

    if (i < 0)
        return Result::invalidParameterId;

    // Answered from the stored copy, which keeps the double as set; the processor received it as a
    // float.
    value = values[(size_t) i];
    return Result::success;
}

std::int32_t EffectParameters::getParameterText (const std::string& id, double value, std::string& text) const
{
    const auto* p = findParameter (id);

    if (p == nullptr)
        return Result::invalidParameterId;

    text = p->source->getText ((float) value, 1024).toStdString();
    return Result::success;
}

std::int32_t EffectParameters::getParameterValueForText (const std::string& id, const std::string& text, double& value) const
{
    const auto* p = findParameter (id);

    if (p == nullptr)
        return Result::invalidParameterId;

    value = p->source->getValueForText (juce::String::fromUTF8 (text.c_str(), (int) text.size()));
    return Result::success;
}

void EffectParameters::process (float* const* channels, int numChannels, int numSamples) noexcept
{
    // The buffer refers to the host's channel memory without copying, so the results land where
    // the host reads them.
    juce::AudioBuffer<float> buffer (channels, numChannels, numSamples);
    midi.clear();

    // Held through the whole block, so code that takes the same lock cannot change the processor
    // midway.
    const juce::ScopedLock lock (processor->getCallbackLock());

    // Suspension wins over bypass and gives silence. A processor with its own bypass parameter
    // goes through processBlock even when bypassed, because it handles that parameter itself.
    if (processor->isSuspended())
        buffer.clear();
    else if (masterBypass.load() && processor->getBypassParameter() == nullptr)
        processor->processBlockBypassed (buffer, midi);
    else
        processor->processBlock (buffer, midi);
}

void EffectParameters::audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue)
{
    // Only the processor's own parameters report here; their IDs are their positions.
    setParameterNormalizedValue (std::to_string (parameterIndex), newValue);
}

// Other kinds of change, such as a program change, are not passed on.
void EffectParameters::audioProcessorChanged (juce::AudioProcessor* p, const ChangeDetails& details)
{
    if (details.latencyChanged)
        host.setSignalLatency (p->getLatencySamples());
}

void EffectParameters::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex)
{
    // The lookup keeps positions without a registered ID, such as meters, from reaching the host.
    if (findParameter (std::to_string (parameterIndex)) != nullptr)
        host.touchParameter (std::to_string (parameterIndex));
}

void EffectParameters::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex)
{
    if (findParameter (std::to_string (parameterIndex)) != nullptr)
        host.releaseParameter (std::to_string (parameterIndex));
}

} // namespace quillon::aax

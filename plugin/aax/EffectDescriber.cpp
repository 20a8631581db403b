/*
 * Builds the description a scanning host receives by probing one temporary processor.
 * describeEffect obtains a descriptor from the collection, has describeProcessor fill it, hands it
 * back and then sets the package details. Pairs of input and output stem formats pass the host's
 * filter first and the processor's own layout check second; a pair that passes both becomes a
 * component. The factories stored in the descriptor capture nothing, so they do not depend on the
 * temporary processor.
 */
#include "EffectCollection.h"
#include "EffectGui.h"
#include "EffectParameters.h"
#include "FourCharCode.h"
#include "KT40Identity.h"
#include "ProcessorFactory.h"
#include "ResultCodes.h"

#include <algorithm>

namespace quillon::aax
{

namespace
{
    // A null host, or one without the stem-format feature, is not asked; the built-in assumption
    // decides for it.
    bool hostSupports (StemFormat format, const HostDescription* host)
    {
        if (host != nullptr && host->hasStemFormatFeature())
            return host->supportsStemFormat (format);

        return StemFormats::assumedSupported (format);
    }

    ComponentDescription describeComponent (const juce::AudioProcessor& processor,
                                            const juce::AudioProcessor::BusesLayout& layout)
    {
        const auto input = layout.getMainInputChannelSet(), output = layout.getMainOutputChannelSet();

        ComponentDescription c;
        // The formats are read back from the accepted layout, so the ports and the stem-format
        // properties below cannot disagree with the sets the identifiers are derived from.
        c.input = stemFormatFor (input);
        c.output = stemFormatFor (output);

        auto& p = c.properties;
        p.add (Property::manufacturerId, (std::int32_t) fourCharCode (identity::manufacturerCode));
        p.add (Property::productId, (std::int32_t) fourCharCode (identity::productCode));
        p.add (Property::canBypass, 1);
        p.add (Property::inputStemFormat, (std::int32_t) c.input);
        p.add (Property::outputStemFormat, (std::int32_t) c.output);
        // Saved projects find the plug-in again by these, so they come from JUCE's own derivation.
        p.add (Property::nativePluginId, processor.getAAXPluginIDForMainBusConfig (input, output, false));
        p.add (Property::audioSuitePluginId, processor.getAAXPluginIDForMainBusConfig (input, output, true));
        p.add (Property::multiMonoSupported, 1);

        c.hasProcessCallback = true;
        return c;
    }

    // The upper 16 bits of a JUCE category are its group, and group 2 holds the meters: 0x00020001
    // gives 2 and is counted, 0x00010001 gives 1 and is not.
    int countMeterParameters (juce::AudioProcessor& processor)
    {
        int meters = 0;

        for (auto* parameter : processor.getParameters())
            if ((((unsigned) parameter->getCategory() & 0xffff0000u) >> 16) == 2)
                ++meters;

        return meters;
    }

    void describeProcessor (EffectDescription& effect, const HostDescription* host)
    {
        auto processor = createProcessor();

        effect.names.push_back (identity::pluginName);

        // The main name is already in the list, so an alternate that repeats it, or repeats an
        // earlier alternate, is dropped.
        for (const auto& name : processor->getAlternateDisplayNames())
            if (std::find (effect.names.begin(), effect.names.end(), name.toStdString()) == effect.names.end())
                effect.names.push_back (name.toStdString());

        effect.category = identity::category;
        effect.numMeters = countMeterParameters (*processor);
        effect.createParameters = [] (HostController& controller) { return std::make_unique<EffectParameters> (controller); };
        effect.createGui = [] (EffectParameters& instance) { return std::make_unique<EffectGui> (instance); };

        for (auto input : StemFormats::all)
        {
            for (auto output : StemFormats::all)
            {
                if (! hostSupports (input, host) || ! hostSupports (output, host))
                    continue;

                juce::AudioProcessor::BusesLayout layout;

                if (fullLayoutFromMainBuses (*processor, channelSetFor (input), channelSetFor (output), layout))
                    effect.components.push_back (describeComponent (*processor, layout));
            }
        }
    }
}

std::int32_t describeEffect (EffectCollection& collection)
{
    // JUCE has to be running for the processor's whole life. describeProcessor destroys its
    // processor before it returns, so this object outlives it.
    const juce::ScopedJuceInitialiser_GUI juceRuntime;
    const auto* host = collection.getHostDescription();

    // Requested before a processor is built, so a refusal ends the scan early. The pointer stays
    // the collection's property.
    auto* effect = collection.newDescriptor();

    if (effect == nullptr)
        return Result::nullObject;

    describeProcessor (*effect, host);
    collection.addEffect (identity::effectIdentifier, effect);

    collection.setManufacturerName (identity::manufacturerName);
    collection.addPackageName (identity::pluginName); // the package description
    collection.addPackageName (identity::pluginName);
    collection.setPackageVersion (identity::versionCode);
    return Result::success;
}

} // namespace quillon::aax

/*
 * Creates the product's processor and works out whether it accepts a given pair of main buses,
 * without changing the processor's current layout.
 */
#include "ProcessorFactory.h"

namespace quillon::aax
{

std::unique_ptr<juce::AudioProcessor> createProcessor()
{
    // The processor's base constructor reads this type, so it must be set before creation. It is
    // reset afterwards so that processors created elsewhere are not marked as AAX.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_AAX);
    // The product's factory, as every JUCE plug-in defines it.
    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return processor;
}

bool fullLayoutFromMainBuses (const juce::AudioProcessor& processor, const juce::AudioChannelSet& mainInput,
                              const juce::AudioChannelSet& mainOutput, juce::AudioProcessor::BusesLayout& result)
{
    auto layout = processor.getBusesLayout();

    // A side without buses matches only a disabled set, and a side with buses only an enabled one:
    // a processor with no input bus fails for a stereo input.
    if (layout.inputBuses.isEmpty() != mainInput.isDisabled() || layout.outputBuses.isEmpty() != mainOutput.isDisabled())
        return false;

    if (! layout.inputBuses.isEmpty())
        layout.inputBuses.getReference (0) = mainInput;

    if (! layout.outputBuses.isEmpty())
        layout.outputBuses.getReference (0) = mainOutput;

    // Whatever the other buses hold, a configuration stands on its main buses alone.
    for (int i = 1; i < layout.inputBuses.size(); ++i)
        layout.inputBuses.getReference (i) = juce::AudioChannelSet::disabled();

    for (int i = 1; i < layout.outputBuses.size(); ++i)
        layout.outputBuses.getReference (i) = juce::AudioChannelSet::disabled();

    if (! processor.checkBusesLayoutSupported (layout))
        return false;

    // Written only on success; after a false return the caller's layout is unchanged.
    result = layout;
    return true;
}

} // namespace quillon::aax

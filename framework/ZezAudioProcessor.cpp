/*
 * Passes the plug-in state between the host and PluginState, adding the editor's size on saving
 * and taking it back on loading.
 */
#include "ZezAudioProcessor.h"

namespace quillon
{

ZezAudioProcessor::ZezAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      state (*this)
{
    state.addListener (this);
}

ZezAudioProcessor::~ZezAudioProcessor()
{
    state.removeListener (this);
}

const juce::String ZezAudioProcessor::getName() const
{
    return JucePlugin_Name;
}

void ZezAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // While the width is 0, the size texts already in the state stay as they are.
    if (uiWidth > 0)
    {
        state.setTextValue ("UIWidth", juce::String (uiWidth.load()));
        state.setTextValue ("UIHeight", juce::String (uiHeight.load()));
    }

    if (auto xml = state.createStateXml())
        PluginState::writeStateBinary (*xml, destData);
}

void ZezAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = state.loadStateBinary (data, sizeInBytes);

    // No document, or one without these attributes, gives 0, so a size from before the load never
    // survives it.
    uiWidth = xml != nullptr ? xml->getStringAttribute ("UIWidth").getIntValue() : 0;
    uiHeight = xml != nullptr ? xml->getStringAttribute ("UIHeight").getIntValue() : 0;
}

float ZezAudioProcessor::convertLegacyValue (const juce::String&, float value)
{
    // Values pass unchanged unless a derived processor overrides this.
    return value;
}

} // namespace quillon

#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace quillon::aax
{

/** A new instance of the product's processor, marked as running inside the AAX client. */
std::unique_ptr<juce::AudioProcessor> createProcessor();

/** The full layout with these main buses that the processor accepts, if there is one. */
bool fullLayoutFromMainBuses (const juce::AudioProcessor&, const juce::AudioChannelSet& mainInput,
                              const juce::AudioChannelSet& mainOutput, juce::AudioProcessor::BusesLayout& result);

} // namespace quillon::aax

#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <string>

namespace quillon::aax
{

/** How the host sees one parameter. */
struct HostParameter
{
    std::string id;
    std::string name;
    std::string shortName;
    double defaultValue = 0.0;
    bool discrete = false;
    bool automatable = true;
    std::uint32_t numSteps = 0;
    /** JUCE's category; none of the product's parameters is a meter. */
    juce::AudioProcessorParameter::Category category = juce::AudioProcessorParameter::genericParameter;
    /** Minimum at left and bottom. */
    bool orientationNormal = true;

    juce::AudioProcessorParameter* source = nullptr;
};

} // namespace quillon::aax

#pragma once

#include "tools/datasheet/measure/Datasheet.h"

#include <juce_graphics/juce_graphics.h>

/** The sheet's panels, each drawn into the area given (captions above it, axis labels and notes below). */
void drawTimeResponse (juce::Graphics&, const std::vector<TimeResponseData>&, const BurstLevels&, juce::Rectangle<float> area);
void drawFrequencyResponse (juce::Graphics&, const FrequencyResponseData&, juce::Rectangle<float> magnitude, juce::Rectangle<float> phase);
void drawDistortion (juce::Graphics&, const DistortionData&, juce::Rectangle<float> levels, juce::Rectangle<float> spectrum);
void drawAliasing (juce::Graphics&, const AliasingData&, juce::Rectangle<float> trace, juce::Rectangle<float> spectrogram);

#pragma once

#include "tools/datasheet/measure/Datasheet.h"

#include <juce_graphics/juce_graphics.h>

/** The sheet's panels, each drawn into the area given (captions above it, axis labels and notes below). */
void drawDistortion (juce::Graphics&, const DistortionData&, juce::Rectangle<float> levels, juce::Rectangle<float> spectrum);
void drawAliasing (juce::Graphics&, const AliasingData&, juce::Rectangle<float> trace, juce::Rectangle<float> spectrogram);

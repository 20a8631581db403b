#pragma once

#include "tools/datasheet/measure/Datasheet.h"

#include <juce_graphics/juce_graphics.h>

constexpr int datasheetWidth = 1600, datasheetHeight = 2800;

/** One sheet of the measured figures, headed by the title and the settings. */
juce::Image drawDatasheet (const DatasheetData&, const juce::String& title);

/** Draws the sheet and writes it as PNG; false if the stream fails. */
bool writeDatasheet (const DatasheetData&, const juce::String& title, juce::OutputStream& png);

#pragma once

#include <juce_core/juce_core.h>

/** An errno value as a message part: "no such file", "no space left on device". */
juce::String describeSystemError (int errorNumber);

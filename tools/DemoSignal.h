#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** A deterministic stereo test mix: kick, snare and hats, a bass line and a
    lead, loud sections and quiet passages. The same samples on every run. */
juce::AudioBuffer<float> makeDemoSignal (double sampleRate = 48000.0, double seconds = 20.0);

#pragma once

#include "MessageThreadTimer.h"

#include <juce_events/juce_events.h>

namespace quillon
{

/**
    Tempo and time signature with change notification on the message thread:
    whoever changes the values sets `changed`, and the next 250 ms tick tells
    the listeners, last added first. May be destroyed on any thread.
*/
class BPMAndTimeSignature
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void tempoChanged (double bpm, int timeSigDenominator, int timeSigNumerator) = 0;
    };

    BPMAndTimeSignature() { timer.startTimer (250); }

    void addListener (Listener* l) { listeners.addIfNotAlreadyThere (l); }
    void removeListener (Listener* l) { listeners.removeAllInstancesOf (l); }

    /** The timer's work; public so an owner (or a test) can run it at once. */
    void timerCallback();

    double bpm = 120.0;
    double inverseBpm = 1.0 / 120.0;
    int timeSigNumerator = 4;
    int timeSigDenominator = 4;
    bool changed = false;

private:
    juce::Array<Listener*> listeners;
    // Last, so it is gone before anything its calls use.
    MessageThreadTimer timer { [this] { timerCallback(); } };
};

} // namespace quillon

#pragma once

#include <juce_core/juce_core.h>

#include <mutex>

namespace quillon
{

/**
    Keeps a plug-in's host running when the X server goes away. JUCE's plug-in
    clients open the display on their message thread before any processor
    exists, whether an editor ever opens or not, and Xlib's answer to a lost
    connection is to exit the process. While a guard lives, losing JUCE's
    display only stops JUCE from polling it; a lost connection of the host's
    own goes to the host's handler as before. Does nothing in a standalone
    application (JUCE quits it itself) or where JUCE has no display.

    One guard serves all holders (see SharedDisplayConnectionGuard). It must
    outlive JUCE's display: hosts that create and free instances open and
    close JUCE's display around them, and the server may die in between.
*/
class DisplayConnectionGuard
{
public:
    DisplayConnectionGuard();
    ~DisplayConnectionGuard();

    /** Any thread: guards the display JUCE has open now, if it is not guarded yet. */
    void guardJuceDisplay();

    DisplayConnectionGuard (const DisplayConnectionGuard&) = delete;
    DisplayConnectionGuard& operator= (const DisplayConnectionGuard&) = delete;

private:
    std::mutex mutex;
    void* xlib = nullptr;
};

/** A hold on the one guard, which at once guards JUCE's display if one is open. */
class SharedDisplayConnectionGuard
{
public:
    SharedDisplayConnectionGuard() { guard->guardJuceDisplay(); }

    /** Guards a display JUCE has opened since this hold was taken. */
    void guardJuceDisplay() { guard->guardJuceDisplay(); }

private:
    juce::SharedResourcePointer<DisplayConnectionGuard> guard;
};

} // namespace quillon

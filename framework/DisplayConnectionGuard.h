#pragma once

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

    Held through juce::SharedResourcePointer, one for all processors.
*/
class DisplayConnectionGuard
{
public:
    DisplayConnectionGuard();
    ~DisplayConnectionGuard();

    DisplayConnectionGuard (const DisplayConnectionGuard&) = delete;
    DisplayConnectionGuard& operator= (const DisplayConnectionGuard&) = delete;

private:
    void* xlib = nullptr;
};

} // namespace quillon

#pragma once

#include "GuiTestSupport.h"

namespace testing_support
{

/**
    The mouse on the virtual display, for a component shown on it: moves the
    real pointer (the toolkit asks it where the mouse is) and hands the window
    the event that moving or clicking there would give it (Xvfb sends none
    for a moved pointer).
*/
struct VirtualPointer
{
    explicit VirtualPointer (juce::Component& shownWindow) : window (shownWindow) {}

    void moveTo (juce::Point<int> screenPosition)
    {
        send (screenPosition, {});
    }

    /** Onto the centre of a component, or off the window for none. */
    void moveOnto (juce::Component* c)
    {
        moveTo (c != nullptr ? c->getScreenBounds().getCentre()
                             : window.getScreenPosition() - juce::Point<int> (10, 10));
    }

    void click()
    {
        const auto at = juce::Desktop::getInstance().getMousePosition();
        send (at, juce::ModifierKeys::leftButtonModifier);
        send (at, {});
    }

private:
    void send (juce::Point<int> screenPosition, juce::ModifierKeys buttons)
    {
        juce::Desktop::getInstance().setMousePosition (screenPosition);
        if (auto* peer = window.getPeer())
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                                    peer->globalToLocal (screenPosition.toFloat()), buttons,
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                    juce::Time::currentTimeMillis());
        runMessageLoop (50);
    }

    juce::Component& window;
};

} // namespace testing_support

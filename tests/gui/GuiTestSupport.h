#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace testing_support
{

/** Lets asynchronous refreshes and posted clicks happen. */
inline void runMessageLoop (int milliseconds = 30)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

/** A mouse event on c, as the toolkit would deliver it. */
inline juce::MouseEvent mouseEvent (juce::Component& c, juce::Point<float> at, juce::ModifierKeys mods, int clicks = 1)
{
    return { juce::Desktop::getInstance().getMainMouseSource(), at, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
             &c, &c, juce::Time::getCurrentTime(), at, juce::Time::getCurrentTime(), clicks, false };
}

} // namespace testing_support

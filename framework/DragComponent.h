#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quillon
{

/** Marks a panel control as a knob or a button; kept for drag-and-drop between controls. */
struct DragComponent
{
    DragComponent (juce::Component* c, bool isButton, bool isKnob) noexcept
        : control (c), buttonFlag (isButton), knobFlag (isKnob) {}

    juce::Component* control = nullptr;
    bool buttonFlag = false;
    bool knobFlag = false;
};

} // namespace quillon

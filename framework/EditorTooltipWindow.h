#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quillon
{

/**
    The editor's tooltips. A control's value bubble says more than its tip,
    so no tip shows while a bubble is visible beside it.
*/
class EditorTooltipWindow : public juce::TooltipWindow
{
public:
    using juce::TooltipWindow::TooltipWindow;

    juce::String getTipFor (juce::Component&) override;
};

} // namespace quillon

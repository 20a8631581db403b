#include "EditorTooltipWindow.h"
#include "PopupDisplayComponent.h"

namespace quillon
{

juce::String EditorTooltipWindow::getTipFor (juce::Component& c)
{
    // Bubbles live on the same window as this one (the unscaled editor).
    if (auto* window = getParentComponent())
        for (auto* child : window->getChildren())
            if (child->isVisible() && dynamic_cast<PopupDisplayComponent*> (child) != nullptr)
                return {};

    return juce::TooltipWindow::getTipFor (c);
}

} // namespace quillon

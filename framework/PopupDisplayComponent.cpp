#include "PopupDisplayComponent.h"

namespace quillon
{

PopupDisplayComponent::PopupDisplayComponent (juce::Component& controlToFollow) : control (&controlToFollow)
{
    setAlwaysOnTop (true);
    setInterceptsMouseClicks (false, false);

    if (auto* top = controlToFollow.getTopLevelComponent(); top != nullptr && top != &controlToFollow)
        top->addChildComponent (this);
}

PopupDisplayComponent::~PopupDisplayComponent()
{
    if (auto* parent = getParentComponent())
        parent->removeChildComponent (this);
}

void PopupDisplayComponent::setText (const juce::String& newText)
{
    text = newText;

    if (control != nullptr && getParentComponent() != nullptr)
        setPosition (control.getComponent());

    repaint();
}

void PopupDisplayComponent::getContentSize (int& width, int& height)
{
    width = (int) std::ceil (font.getStringWidthFloat (text)) + 16;
    height = (int) std::ceil (font.getHeight()) + 8;
}

void PopupDisplayComponent::paintContent (juce::Graphics& g, int width, int height)
{
    g.setColour (findColour (juce::TooltipWindow::textColourId));
    g.setFont (font);
    g.drawText (text, 0, 0, width, height, juce::Justification::centred, false);
}

} // namespace quillon

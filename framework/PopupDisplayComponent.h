#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quillon
{

/** The value bubble shown while the mouse hovers over a parameter's slider. */
class PopupDisplayComponent : public juce::BubbleComponent
{
public:
    /** Places the bubble beside the control, inside the control's top-level component. */
    explicit PopupDisplayComponent (juce::Component& control);
    ~PopupDisplayComponent() override;

    void setText (const juce::String& newText);
    const juce::String& getText() const noexcept { return text; }

    void getContentSize (int& width, int& height) override;
    void paintContent (juce::Graphics&, int width, int height) override;

private:
    juce::Component::SafePointer<juce::Component> control;
    juce::String text;
    juce::Font font { 15.0f };
};

} // namespace quillon

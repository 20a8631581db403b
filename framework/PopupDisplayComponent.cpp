/*
 * Shows a text bubble beside a control, styled by that control's look-and-feel. The constructor
 * takes font and placement from the look-and-feel when the control is a slider, then adds the
 * bubble, still hidden, to a parent component. After that, setText drives the size and position,
 * and paintContent draws the text. The control is held by a safe pointer, so it is checked for
 * null before each later use.
 */
#include "PopupDisplayComponent.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace quillon
{

PopupDisplayComponent::PopupDisplayComponent (juce::Component& controlToFollow) : control (&controlToFollow)
{
    setAlwaysOnTop (true);
    // Clicks pass through to whatever lies under the bubble.
    setInterceptsMouseClicks (false, false);
    setLookAndFeel (&controlToFollow.getLookAndFeel());

    auto* slider = dynamic_cast<juce::Slider*> (&controlToFollow);
    if (auto* lf = dynamic_cast<juce::Slider::LookAndFeelMethods*> (&controlToFollow.getLookAndFeel()); lf != nullptr && slider != nullptr)
    {
        font = lf->getSliderPopupFont (*slider);
        setAllowedPlacement (lf->getSliderPopupPlacement (*slider));
    }

    // In a plug-in window: the editor, which is not scaled, so the bubble keeps
    // its size at every scale. Elsewhere the top level's first child holding the control.
    auto* parent = static_cast<juce::Component*> (controlToFollow.findParentComponentOfClass<juce::AudioProcessorEditor>());
    if (auto* top = controlToFollow.getTopLevelComponent(); parent == nullptr && top != nullptr && top != &controlToFollow)
    {
        // The first child serves only if it contains the control. When it is the control itself,
        // the bubble would end up inside the thing it describes, so the top level is used.
        parent = top->getNumChildComponents() > 0 ? top->getChildComponent (0) : top;
        if (parent == &controlToFollow || ! parent->isParentOf (&controlToFollow))
            parent = top;
    }

    if (parent != nullptr)
        parent->addChildComponent (this);
}

PopupDisplayComponent::~PopupDisplayComponent()
{
    if (auto* parent = getParentComponent())
        parent->removeChildComponent (this);
    setLookAndFeel (nullptr);
}

void PopupDisplayComponent::setText (const juce::String& newText)
{
    // Stored before setPosition, which calls getContentSize and so must measure the new text.
    text = newText;

    if (control != nullptr && getParentComponent() != nullptr)
        setPosition (control.getComponent(), 10);

    repaint();
}

void PopupDisplayComponent::getContentSize (int& width, int& height)
{
    // Rounded up so the text is not cut: a width of 40.2 gives 41 + 12 = 53.
    width = (int) std::ceil (font.getStringWidthFloat (text)) + 12;
    height = (int) (font.getHeight() * 1.5f);
}

void PopupDisplayComponent::paintContent (juce::Graphics& g, int width, int height)
{
    g.setFont (font);
    g.setColour (control != nullptr ? control->findColour (juce::TooltipWindow::textColourId, true)
                                    : findColour (juce::TooltipWindow::textColourId));
    g.drawFittedText (text, 0, 0, width, height, juce::Justification::centred, 1);
}

} // namespace quillon

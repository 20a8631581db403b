#include "ZezAudioProcessorEditor.h"
#include "GuiSizeFile.h"

namespace quillon
{

ZezAudioProcessorEditor::ZezAudioProcessorEditor (ZezAudioProcessor& p)
    : juce::AudioProcessorEditor (p), zezProcessor (p)
{
}

// Members go in reverse order: the corner first, then the content.
ZezAudioProcessorEditor::~ZezAudioProcessorEditor() = default;

void ZezAudioProcessorEditor::setMainComponent (std::unique_ptr<juce::Component> content)
{
    mainComponent = std::move (content);
    if (mainComponent != nullptr)
        addAndMakeVisible (*mainComponent);

    if (resizer == nullptr)
    {
        resizer = std::make_unique<juce::ResizableCornerComponent> (this, this);
        addAndMakeVisible (*resizer);
        // Only the corner itself: double-clicks on the panel must not resize.
        resizer->addMouseListener (this, false);
    }
    else
    {
        resizer->toFront (false);
    }
}

void ZezAudioProcessorEditor::setBaseSize (int w, int h)
{
    baseWidth = w;
    baseHeight = h;

    setFixedAspectRatio (juce::jmax (0.0, (double) ((float) w / (float) h)));
    setSizeLimits (w / 3, h / 3, w, h);

    const auto size = GuiSizeFile::initialSize (zezProcessor.state.getProductFolder(),
                                                zezProcessor.uiWidth, zezProcessor.uiHeight,
                                                w, h, true, scale);
    applyScale (size.scale);
    setSize (size.width, size.height);
}

void ZezAudioProcessorEditor::applyScale (double newScale)
{
    scale = newScale;
    zezProcessor.state.setProperty ("uiRatio", scale);

    if (mainComponent != nullptr)
        mainComponent->setTransform (juce::AffineTransform::scale ((float) scale));
}

void ZezAudioProcessorEditor::resized()
{
    if (mainComponent != nullptr)
        mainComponent->setBounds (0, 0, baseWidth, baseHeight);

    if (resizer != nullptr)
        resizer->setBounds (getWidth() - 20, getHeight() - 20, 20, 20);
}

void ZezAudioProcessorEditor::applyBoundsToComponent (juce::Component&, juce::Rectangle<int> bounds)
{
    setBounds (bounds);
    applyScale ((double) ((float) bounds.getWidth() / (float) baseWidth));
}

void ZezAudioProcessorEditor::resizeEnd()
{
    zezProcessor.uiWidth = getWidth();
    zezProcessor.uiHeight = getHeight();
    GuiSizeFile::writeScale (zezProcessor.state.getProductFolder(), scale);
}

void ZezAudioProcessorEditor::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (resizer == nullptr || e.eventComponent != resizer.get())
        return;

    applyBoundsToComponent (*this, { getX(), getY(), baseWidth / 2, baseHeight / 2 });
    resizeEnd();
}

} // namespace quillon

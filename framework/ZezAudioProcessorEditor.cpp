#include "ZezAudioProcessorEditor.h"
#include "GuiSizeFile.h"

namespace quillon
{

ZezAudioProcessorEditor::ZezAudioProcessorEditor (ZezAudioProcessor& p)
    : juce::AudioProcessorEditor (p), zezProcessor (p)
{
}

// Members go in reverse order: the corner first, then the content.
ZezAudioProcessorEditor::~ZezAudioProcessorEditor()
{
    setConstrainer (nullptr);
}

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

    // Hosts that honour these limits and the shape resize the window through us.
    setResizable (true, false);
    setConstrainer (this);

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

    if (mainComponent == nullptr)
        return;

    // Centred in whatever room is left over; whole pixels keep the pictures sharp.
    const auto spareX = (double) getWidth() - baseWidth * scale;
    const auto spareY = (double) getHeight() - baseHeight * scale;
    mainComponent->setTransform (juce::AffineTransform::scale ((float) scale)
                                     .translated ((float) juce::jmax (0, juce::roundToInt (spareX / 2.0)),
                                                  (float) juce::jmax (0, juce::roundToInt (spareY / 2.0))));
}

double ZezAudioProcessorEditor::scaleToFit (int width, int height) const
{
    // The width decides, as the corner keeps the shape; the height only when a
    // host makes the window flatter than the panel by more than a rounding pixel.
    auto fit = (double) ((float) width / (float) baseWidth);
    if ((double) baseHeight * fit > (double) height + 1.0)
        fit = (double) height / (double) baseHeight;
    return fit;
}

// A host may impose any size, whatever the limits say: the whole panel is shown,
// scaled to fit and centred. Never resizes the window itself, so no host loop.
void ZezAudioProcessorEditor::resized()
{
    if (mainComponent != nullptr)
        mainComponent->setBounds (0, 0, baseWidth, baseHeight);

    // A remembered scale that gave this very size stays exact.
    const auto sizeAtScale = juce::Rectangle<int> ((int) (baseWidth * scale), (int) (baseHeight * scale));
    if (getWidth() > 0 && getHeight() > 0 && sizeAtScale != getLocalBounds())
        applyScale (scaleToFit (getWidth(), getHeight()));
    else
        applyScale (scale);

    if (resizer != nullptr)
        resizer->setBounds (getWidth() - 20, getHeight() - 20, 20, 20);
}

void ZezAudioProcessorEditor::applyBoundsToComponent (juce::Component&, juce::Rectangle<int> bounds)
{
    setBounds (bounds);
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

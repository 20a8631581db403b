#pragma once

#include "ZezAudioProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace quillon
{

/**
    A plug-in window that shows one content component at a fixed design size,
    scaled uniformly to the window. Its corner keeps the aspect ratio and
    limits the size to between a third and all of the design size, and hosts
    get the same limits; a size a host imposes anyway shows the whole content,
    scaled to fit and centred. The chosen
    size is remembered by the processor (the host's project), by the state's
    "uiRatio" (the look-and-feel) and by "GUISize.txt" (new instances).
*/
class ZezAudioProcessorEditor : public juce::AudioProcessorEditor,
                                public juce::ComponentBoundsConstrainer
{
public:
    explicit ZezAudioProcessorEditor (ZezAudioProcessor&);
    ~ZezAudioProcessorEditor() override;

    /** Takes the content, replacing any earlier one, and shows it. */
    void setMainComponent (std::unique_ptr<juce::Component>);

    /** Sets the design size and the limits, then opens at the remembered size. */
    void setBaseSize (int width, int height);

    double getScale() const noexcept { return scale; }
    juce::Component* getMainComponent() const noexcept { return mainComponent.get(); }
    juce::ResizableCornerComponent* getResizer() const noexcept { return resizer.get(); }

    void resized() override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

    void resizeEnd() override;
    void applyBoundsToComponent (juce::Component&, juce::Rectangle<int> bounds) override;

protected:
    std::unique_ptr<juce::Component> mainComponent;
    ZezAudioProcessor& zezProcessor;
    int baseWidth = 400, baseHeight = 200;
    double scale = 0.5;
    std::unique_ptr<juce::ResizableCornerComponent> resizer;

private:
    void applyScale (double newScale);
    /** The scale that shows the whole panel in a window of this size. */
    double scaleToFit (int width, int height) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZezAudioProcessorEditor)
};

} // namespace quillon

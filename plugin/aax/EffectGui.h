#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace quillon::aax
{

class EffectParameters;

/**
    The host window's contents for one instance: the processor's editor in a
    wrapper component that follows the editor's size. Message thread only.
*/
class EffectGui
{
public:
    explicit EffectGui (EffectParameters& p) : parameters (p) {}
    ~EffectGui() { deleteViewContents(); }

    /** Builds the editor once; later calls keep it. */
    void createViewContents();
    void deleteViewContents();

    /** The wrapper, or nullptr while there are no contents. */
    juce::Component* getViewContents() const noexcept { return contents.get(); }
    /** The editor's size in pixels; empty without contents. */
    juce::Rectangle<int> getViewSize() const;

private:
    class Wrapper;

    EffectParameters& parameters;
    std::unique_ptr<juce::Component> contents;

    JUCE_DECLARE_NON_COPYABLE (EffectGui)
};

} // namespace quillon::aax

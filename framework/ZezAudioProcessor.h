#pragma once

#include "DisplayConnectionGuard.h"
#include "PluginState.h"

#include <atomic>

namespace quillon
{

/**
    Base processor of the framework: an "Input" and an "Output" bus, the
    plug-in state, and the host blob (JUCE's binary XML envelope around the
    state document).
*/
class ZezAudioProcessor : public juce::AudioProcessor,
                          public PluginState::Listener
{
    // First in and last out: JUCE's plug-in clients hold a display even when
    // no editor ever opens, and the server may go while the rest is built.
    SharedDisplayConnectionGuard displayConnectionGuard;

public:
    ZezAudioProcessor();
    ~ZezAudioProcessor() override;

    const juce::String getName() const override;

    // "Init" and the factory presets, as a host's preset menu lists them (the
    // VST3's program list, the LV2 bundle's Init preset).
    int getNumPrograms() override { return state.getNumPrograms(); }
    int getCurrentProgram() override { return state.getCurrentProgram(); }
    void setCurrentProgram (int index) override { state.loadProgram (index); }
    const juce::String getProgramName (int index) override { return state.getProgramName (index); }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    /** Maps a value stored by an older version; documents without "PresetVersion" go through it. */
    virtual float convertLegacyValue (const juce::String& parameterID, float value);

    void stateLoaded() override {}

    PluginState state;
    /** The editor's last size; 0 while unknown. The editor writes it on the
        message thread while a host may save its project from another. */
    std::atomic<int> uiWidth { 0 }, uiHeight { 0 };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZezAudioProcessor)
};

} // namespace quillon

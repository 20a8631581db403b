#pragma once

#include "framework/ParameterKinds.h"
#include "framework/ZezAudioProcessor.h"
#include "product/dsp/CompressorCore.h"
#include "product/dsp/HighPassChain.h"
#include "product/dsp/SampleDelay.h"
#include "product/dsp/SaturationStage.h"
#include "product/ui/PanelArtwork.h"

#include <atomic>
#include <optional>

/**
    The compressor plug-in: 20 Hz high-pass, optional saturation, input gain,
    compressor, make-up gain.

    Parameter callbacks may run on any thread. They only store single values
    in atomics; the audio thread takes them once at the start of each block
    and is the only one that touches the DSP objects, so no block ever sees a
    half-written setting.
*/
class KT40AudioProcessor : public quillon::ZezAudioProcessor
{
public:
    static constexpr int kMaxBlockSize = 16384;

    KT40AudioProcessor();
    ~KT40AudioProcessor() override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    /** A host stop: the next block starts without reduction and without the old audio in
        the look-ahead or the high-passes, as a new instance does. */
    void reset() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    /** The host's bypass: the input unchanged, but as late as the processed signal. */
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;

    /** The compressor's gain in dB for the gain-reduction meter; any thread. */
    float getGainReductionDb() const noexcept { return compressor.getGainDb(); }

    bool isBusesLayoutSupported (const BusesLayout&) const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    bool supportsMPE() const override { return false; }

    void getStateInformation (juce::MemoryBlock&) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    /** Message thread: an editor calls these once it is fully built and
        first thing when it closes; the meters are fed only in between. */
    void editorOpened() noexcept { ++openEditors; }
    void editorClosing() noexcept { --openEditors; }

    /** Starts decoding the panel's pictures in the background, and keeps them
        from now on, so that later editors find them decoded. Opening an editor
        does this; nothing decodes them before. */
    PanelArtwork& prepareArtwork();

protected:
    /** Whether to feed the level meters. A flag, not getActiveEditor(): JUCE
        holds that lock while it builds an editor, and a block must never wait for that. */
    virtual bool isEditorOpen() const { return openEditors.load (std::memory_order_relaxed) > 0; }

private:
    void addParameters();
    void addValueCallbacks();
    /** Audio thread (or prepare): takes the latest parameter values into the DSP objects. */
    void applySettings (bool force = false) noexcept;
    void processDelayed (juce::AudioBuffer<float>&) noexcept;
    /** The input gain for each sample of the chunk: its 20 ms ramp, or the settled value. */
    void fillInputGains (int numSamples) noexcept;
    void processChunk (float* const* io, int numChannels, int numSamples) noexcept;

    CompressorCore compressor;
    quillon::LevelMeter* inputMeter = nullptr;
    quillon::LevelMeter* outputMeter = nullptr;

    // Written by the value callbacks, read by the audio thread.
    std::atomic<bool> bypassed { false };
    std::atomic<float> inputGainTarget { 1.0f };
    std::atomic<float> outputGain { 1.0f };
    std::atomic<bool> limitMode { false };
    std::atomic<float> thresholdDb { 0.0f };
    std::atomic<float> thdAmount { 0.0f };
    std::atomic<int> openEditors { 0 };

    std::optional<juce::SharedResourcePointer<PanelArtwork>> artwork;

    // Owned by the audio thread.
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> inputGain;
    // Until a block is processed after prepare or reset, a new input gain
    // applies at once: a host's values set before the start are no change.
    bool nothingProcessedYet = true;
    double sampleRate = 44100.0;
    bool saturationEnabled = false;
    bool appliedLimitMode = false;
    float appliedThresholdDb = 0.0f;
    float appliedThdAmount = 0.0f;

    float workLeft[kMaxBlockSize] {};
    float workRight[kMaxBlockSize] {};
    float betweenLeft[kMaxBlockSize] {};    // after the input gain, before the compressor
    float betweenRight[kMaxBlockSize] {};
    float inputGains[kMaxBlockSize] {};
    float* workChannels[2] { workLeft, workRight };

    SaturationStage saturation;
    // While the saturation stage is off, its delay: the program keeps its place in time
    // whatever THD is set to, and the latency reported stays the same.
    SampleDelay saturationDelay;
    HighPassChain hostHighPass;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KT40AudioProcessor)
};

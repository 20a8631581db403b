#include "KT40AudioProcessor.h"
#include "KT40AudioProcessorEditor.h"
#include "KT40FactoryPresets.h"
#include "KT40ProductFolder.h"
#include "ParameterIds.h"
#include "dsp/Finite.h"
#include "dsp/PortableMath.h"
#include "ui/BoostLookAndFeel.h"

#include <utility>

namespace
{
    float gainFromDecibels (float dB) noexcept
    {
        return (float) fastmath::pow10 ((double) dB / 20.0);
    }
}

KT40AudioProcessor::KT40AudioProcessor()
{
    inputGain.setCurrentAndTargetValue (0.0f);
    state.setProductFolder (getKT40ProductFolder());
    // Before the parameters: the "Init" preset sets the name and bank, and every parameter starts at its default.
    state.setPresetsFolder (state.getProductFolder().getChildFile ("Presets"), "kt40comp");

    state.setLookAndFeelFactory ([] { return std::make_unique<BoostLookAndFeel>(); });
    addParameters();

    inputMeter = state.addMeter (std::make_unique<quillon::LevelMeter> ("InputMeter"));
    outputMeter = state.addMeter (std::make_unique<quillon::LevelMeter> ("OutputMeter"));

    addValueCallbacks();
    applySettings (true);

    addKT40FactoryPresets (state);
}

KT40AudioProcessor::~KT40AudioProcessor() = default;

void KT40AudioProcessor::addParameters()
{
    using namespace quillon;

    state.addParameter (new DecibelsParameter (ParameterIds::input, "Input Gain", 0.0f, -24.0f, 24.0f));
    // Hosts' generic views name the two modes; the editor has its own switch.
    state.addParameter (new OnOffParameter (ParameterIds::limit, "Mode", "Compress", "Limit"));
    state.addParameter (new PercentParameter (ParameterIds::distort, "Total Harmonic Distortion", 0.0f, 0.0f, 0.5f));
    state.addParameter (new DecibelsParameter (ParameterIds::makeup, "Make up Gain", 0.0f, 0.0f, 24.0f));

    auto* threshold = new DecibelsParameter (ParameterIds::thresh, "Threshold", -24.0f, -24.0f, 0.0f);
    threshold->displayInverted = true;
    state.addParameter (threshold);

    state.addParameter (new OnOffParameter ("bypass", "Bypass"));

    // Reserved: they keep their IDs, ports and state for sessions that hold
    // them, out of the way of anyone editing the plug-in in a generic view.
    for (const auto& [id, defaultValue] : { std::pair { ParameterIds::spare1, 0.0f },
                                            std::pair { ParameterIds::spare2, 0.0f },
                                            std::pair { ParameterIds::spare3, 1.0f } })
    {
        auto* spare = new PercentParameter (id, "Not used", defaultValue, 0.0f, 1.0f);
        spare->hiddenFromHosts = true;
        state.addParameter (spare);
    }
}

void KT40AudioProcessor::addValueCallbacks()
{
    state.addValueCallback ("bypass", [this] (float x) { bypassed = x != 0.0f; });
    state.addValueCallback (ParameterIds::makeup, [this] (float x) { outputGain = gainFromDecibels (x); });
    state.addValueCallback (ParameterIds::limit, [this] (float x) { limitMode = x != 0.0f; });
    // The knob runs from threshold 0 dB (x = -24) down to -24 dB (x = 0).
    state.addValueCallback (ParameterIds::thresh, [this] (float x) { thresholdDb = -24.0f - x; });
    state.addValueCallback (ParameterIds::distort, [this] (float x) { thdAmount = x; });
    state.addValueCallback (ParameterIds::input, [this] (float x) { inputGainTarget = gainFromDecibels (x); });
}

void KT40AudioProcessor::applySettings (bool force) noexcept
{
    inputGain.setTargetValue (inputGainTarget.load());

    // Mode first: it recomputes the knee, which also depends on the threshold.
    const auto limit = limitMode.load();
    if (force || limit != appliedLimitMode)
    {
        appliedLimitMode = limit;
        compressor.setMode (limit);
    }

    const auto threshold = thresholdDb.load();
    if (force || threshold != appliedThresholdDb)
    {
        appliedThresholdDb = threshold;
        compressor.setThreshold (threshold);
    }

    const auto thd = thdAmount.load();
    if (force || thd != appliedThdAmount)
    {
        appliedThdAmount = thd;
        saturation.setAmount (thd);
    }
    saturationEnabled = thd > 0.0f;
}

void KT40AudioProcessor::prepareToPlay (double newSampleRate, int)
{
    compressor.prepare (newSampleRate);
    sampleRate = newSampleRate;

    applySettings();
    inputGain.reset (sampleRate, 0.02);
    nothingProcessedYet = true;

    saturation.prepare (sampleRate);
    saturationDelay.setLength (saturation.getLatencySamples());
    hostHighPass.prepare (sampleRate);

    // The look-ahead and the oversampling filters' delay, which the program has whether
    // the saturation stage runs or its stand-in delay does.
    const auto latency = compressor.getRingLength() + saturation.getLatencySamples();
    if (latency != getLatencySamples())
        setLatencySamples (latency);
}

void KT40AudioProcessor::reset()
{
    compressor.reset();
    saturation.reset();
    saturationDelay.reset();
    hostHighPass.reset();
    nothingProcessedYet = true;
}

void KT40AudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = juce::jmin (buffer.getNumChannels(), 2);

    if (numSamples <= 0 || numChannels <= 0)
        return;

    if (bypassed)
    {
        processDelayed (buffer);
        return;
    }

    applySettings();

    if (std::exchange (nothingProcessedYet, false))
        inputGain.setCurrentAndTargetValue (inputGain.getTargetValue());

    float* io[2] {};
    for (int start = 0; start < numSamples; start += kMaxBlockSize)
    {
        for (int ch = 0; ch < numChannels; ++ch)
            io[ch] = buffer.getWritePointer (ch, start);

        processChunk (io, numChannels, juce::jmin (kMaxBlockSize, numSamples - start));
    }
}

void KT40AudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    if (buffer.getNumSamples() > 0 && buffer.getNumChannels() > 0)
        processDelayed (buffer);
}

void KT40AudioProcessor::processDelayed (juce::AudioBuffer<float>& buffer) noexcept
{
    // Everything else stays frozen; only the delays run, so bypass never shifts the track.
    const auto numChannels = juce::jmin (buffer.getNumChannels(), 2);
    saturationDelay.process (buffer.getArrayOfWritePointers(), numChannels, buffer.getNumSamples());
    compressor.processDelayOnly (buffer.getArrayOfWritePointers(), numChannels, buffer.getNumSamples());
}

void KT40AudioProcessor::processChunk (float* const* io, int numChannels, int numSamples) noexcept
{
    // NaN, infinity and absurd levels (a damaged file, a broken upstream plug-in)
    // become silence here rather than ringing through the filters and the detector.
    silenceInsaneSamples (io, numChannels, numSamples);

    if (saturationEnabled)
    {
        // Ready to take over, without a jump, the moment THD returns to 0.
        saturationDelay.remember (io, numChannels, numSamples);
        hostHighPass.process (io, numChannels, numSamples);

        const auto bytes = (size_t) numSamples * sizeof (float);
        std::memcpy (workLeft, io[0], bytes);
        std::memcpy (workRight, io[numChannels > 1 ? 1 : 0], bytes);

        saturation.process (workChannels, numChannels, numSamples);
        fillInputGains (numSamples);
        for (int k = 0; k < numSamples; ++k)
        {
            workLeft[k] *= inputGains[k];
            workRight[k] *= inputGains[k];
        }

        if (isEditorOpen())
            inputMeter->pushSamples (workLeft, workRight, numSamples);

        compressor.process (workChannels, numChannels, numSamples);
    }
    else
    {
        // The stand-in delay goes before the host's high-pass rather than after it, where
        // the stage sits: the filter does not mind, and the two high-passes stay together.
        saturationDelay.process (io, numChannels, numSamples);

        // Nothing between the two high-passes but the input gain: they run side by side.
        fillInputGains (numSamples);
        const float* in[2] { io[0], io[numChannels > 1 ? 1 : 0] };
        float* between[2] { betweenLeft, betweenRight };
        HighPassChain::processInSeries (hostHighPass, compressor.getHighPass(), in, between, workChannels,
                                        inputGains, numChannels, numSamples);

        if (isEditorOpen())
            inputMeter->pushSamples (betweenLeft, betweenRight, numSamples);

        compressor.processHighPassed (workChannels, numChannels, numSamples);
    }

    const auto makeup = outputGain.load();
    for (int k = 0; k < numSamples; ++k)
        io[0][k] = workLeft[k] * makeup;
    if (numChannels > 1)
        for (int k = 0; k < numSamples; ++k)
            io[1][k] = workRight[k] * makeup;

    if (isEditorOpen())
        outputMeter->pushBuffer (juce::AudioBuffer<float> (io, numChannels, numSamples));
}

void KT40AudioProcessor::fillInputGains (int numSamples) noexcept
{
    if (inputGain.isSmoothing())
        for (int k = 0; k < numSamples; ++k)
            inputGains[k] = inputGain.getNextValue();
    else
        std::fill (inputGains, inputGains + numSamples, inputGain.getTargetValue());
}

bool KT40AudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();

    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == output;
}

juce::AudioProcessorEditor* KT40AudioProcessor::createEditor()
{
    // Kept from now on, so that the next editor finds the pictures decoded.
    prepareArtwork();
    return new KT40AudioProcessorEditor (*this);
}

void KT40AudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    ZezAudioProcessor::getStateInformation (destData);
}

void KT40AudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    ZezAudioProcessor::setStateInformation (data, sizeInBytes);
}

PanelArtwork& KT40AudioProcessor::prepareArtwork()
{
    if (! artwork)
        artwork.emplace();
    return artwork->get();
}

// No pictures are decoded here: most instances of a session never open an editor.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new KT40AudioProcessor();
}

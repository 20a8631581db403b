#pragma once

#include "HostController.h"
#include "HostParameter.h"
#include "StateChunks.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quillon::aax
{

/**
    One plug-in instance as the host sees it: the processor it owns, its
    parameters (IDs by position, then "Master Bypass"), the host bypass, the
    latency, the programs and the state chunks.

    Parameter calls come from host threads; process() from the audio thread.
*/
class EffectParameters : private juce::AudioProcessorListener
{
public:
    static constexpr const char* masterBypassId = "MasterBypassID";
    /** The largest block a host hands over; the processor is prepared for it. */
    static constexpr int maxBlockSize = 1024;

    explicit EffectParameters (HostController&);
    ~EffectParameters() override;

    /** Sets the processor up for the host's formats and rate, tells the host
        the latency and registers the parameters. Result::unimplemented for
        formats the processor refuses. */
    std::int32_t effectInit();

    const std::vector<HostParameter>& getParameters() const noexcept { return parameters; }
    const HostParameter* findParameter (const std::string& id) const;

    /** Host automation: the value reaches the processor; the host has it already. */
    std::int32_t updateParameterNormalizedValue (const std::string& id, double value);
    /** The plug-in's own setting: the value reaches the processor and the host is told. */
    std::int32_t setParameterNormalizedValue (const std::string& id, double value);
    std::int32_t getParameterNormalizedValue (const std::string& id, double& value) const;
    /** The parameter's own display text for a normalised value. */
    std::int32_t getParameterText (const std::string& id, double value, std::string& text) const;
    /** The normalised value of a displayed or typed text, read by the parameter itself. */
    std::int32_t getParameterValueForText (const std::string& id, const std::string& text, double& value) const;

    /** Audio thread: processes the host's channels in place; bypassed while "Master Bypass" is on. */
    void process (float* const* channels, int numChannels, int numSamples) noexcept;

    int getNumPrograms() { return processor->getNumPrograms(); }
    int getCurrentProgram() { return processor->getCurrentProgram(); }
    void setCurrentProgram (int index) { processor->setCurrentProgram (index); }
    std::string getProgramName (int index) { return processor->getProgramName (index).toStdString(); }
    void changeProgramName (int index, const std::string& name) { processor->changeProgramName (index, name); }

    double getTailLengthSeconds() const { return processor->getTailLengthSeconds(); }

    StateChunks& getChunks() noexcept { return chunks; }
    juce::AudioProcessor& getProcessor() noexcept { return *processor; }
    HostController& getHost() noexcept { return host; }

private:
    void addParameters();
    int indexOf (const std::string& id) const;
    void applyToProcessor (int index, double value);

    void audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override;
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex) override;

    HostController& host;
    std::unique_ptr<juce::AudioProcessor> processor;
    std::unique_ptr<juce::AudioParameterBool> ownedBypass;
    std::vector<HostParameter> parameters;
    std::vector<double> values;
    std::atomic<bool> masterBypass { false };
    juce::MidiBuffer midi;
    StateChunks chunks { *this };

    JUCE_DECLARE_NON_COPYABLE (EffectParameters)
};

} // namespace quillon::aax

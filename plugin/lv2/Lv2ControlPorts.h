#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace quillon
{

/**
    The parameters as LV2 control input ports, one per parameter in the
    processor's order, in the units the editor shows (a port value is the
    parameter's range value).

    A port acts on its parameter only when its value changes: a host holding
    defaults for a session saved before the ports existed does not undo the
    state it restores, and a value set from the editor or a preset stays until
    the host moves the port. The editor hands its changes to the host through
    Lv2EditorPorts; the host's copy of such a write (its echo) does not move a
    parameter the editor has moved on from since.
*/
class Lv2ControlPorts
{
public:
    explicit Lv2ControlPorts (juce::AudioProcessor&);

    /** The first port's index: JUCE's client numbers the audio inputs and outputs,
        then its atom input and output, latency, free-wheeling and enabled ports. */
    static uint32_t firstIndex (const juce::AudioProcessor& processor) noexcept
    {
        return (uint32_t) (processor.getTotalNumInputChannels() + processor.getTotalNumOutputChannels() + 5);
    }

    size_t size() const noexcept { return numPorts; }

    void connect (size_t index, const float* data) noexcept;

    /** Audio thread, before each run: applies every port the host changed. */
    void applyHostChanges() noexcept;

    /** A parameter's normalised value as a port value, and back (clamped). */
    float toPort (size_t index, float normalised) const noexcept;
    float toNormalised (size_t index, float portValue) const noexcept;
    /** The value the description declares and a host starts from. */
    float defaultPortValue (size_t index) const noexcept;

    juce::RangedAudioParameter& parameter (size_t index) const noexcept { return *ports[index].parameter; }

    /** Any thread: the normalised value the host's port stands for, as last applied. */
    float heldByHost (size_t index) const noexcept { return ports[index].held.load(); }
    /** Message thread, just before writing a port: marks the value as the editor's
        own until the host runs with it. The last few writes are kept: a host may
        run with an older one after the editor has written a newer. */
    void expectEcho (size_t index, float portValue) noexcept;

private:
    struct Port
    {
        juce::RangedAudioParameter* parameter = nullptr;
        const float* data = nullptr;
        float lastSeen = 0.0f;
        std::atomic<float> held { 0.0f };
        static constexpr size_t numEchoes = 4;
        std::array<std::atomic<float>, numEchoes> echoes;
        size_t nextEcho = 0; // message thread only

        Port()
        {
            for (auto& echo : echoes)
                echo.store (std::numeric_limits<float>::quiet_NaN());
        }
    };

    /** Audio thread: true, once, when the value is one of the editor's writes. */
    static bool takeEcho (Port&, float value) noexcept;

    size_t numPorts = 0;
    std::unique_ptr<Port[]> ports;
};

} // namespace quillon

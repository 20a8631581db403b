#include "Lv2ControlPorts.h"

#include <cmath>

namespace quillon
{

Lv2ControlPorts::Lv2ControlPorts (juce::AudioProcessor& processor)
{
    const auto& parameters = processor.getParameters();
    ports = std::make_unique<Port[]> ((size_t) parameters.size());

    for (auto* parameter : parameters)
    {
        // Every parameter of the product is ranged; others would get no port.
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);

        if (ranged == nullptr)
            continue;

        auto& port = ports[numPorts++];
        port.parameter = ranged;
        // A host starts from the declared defaults, whatever an Init preset set.
        port.lastSeen = ranged->convertFrom0to1 (ranged->getDefaultValue());
        port.held.store (ranged->getDefaultValue());
    }
}

void Lv2ControlPorts::connect (size_t index, const float* data) noexcept
{
    if (index < numPorts)
        ports[index].data = data;
}

float Lv2ControlPorts::toPort (size_t index, float normalised) const noexcept
{
    return ports[index].parameter->convertFrom0to1 (normalised);
}

float Lv2ControlPorts::toNormalised (size_t index, float portValue) const noexcept
{
    return ports[index].parameter->convertTo0to1 (portValue);
}

float Lv2ControlPorts::defaultPortValue (size_t index) const noexcept
{
    return toPort (index, ports[index].parameter->getDefaultValue());
}

void Lv2ControlPorts::expectEcho (size_t index, float portValue) noexcept
{
    auto& port = ports[index];
    port.echoes[port.nextEcho].store (portValue);
    port.nextEcho = (port.nextEcho + 1) % Port::numEchoes;
}

bool Lv2ControlPorts::takeEcho (Port& port, float value) noexcept
{
    // Only once: the same value from the host later on is the host's own move.
    for (auto& echo : port.echoes)
        if (auto expected = echo.load(); expected == value)
            return echo.compare_exchange_strong (expected, std::numeric_limits<float>::quiet_NaN());

    return false;
}

void Lv2ControlPorts::applyHostChanges() noexcept
{
    for (size_t i = 0; i < numPorts; ++i)
    {
        auto& port = ports[i];

        if (port.data == nullptr)
            continue;

        const auto value = *port.data;

        // A NaN or infinite port value is not a setting: the parameter keeps its value.
        if (value == port.lastSeen || ! std::isfinite (value))
            continue;

        port.lastSeen = value;
        const auto normalised = toNormalised (i, value);

        // The host took over one of the editor's writes; the editor may have moved on since.
        if (takeEcho (port, value))
        {
            port.held.store (normalised);
            continue;
        }

        if (normalised != port.parameter->getValue())
            port.parameter->setValueNotifyingHost (normalised);

        port.held.store (port.parameter->getValue());
    }
}

} // namespace quillon

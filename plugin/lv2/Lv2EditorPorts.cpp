#include "Lv2EditorPorts.h"

#include <cmath>

namespace quillon
{

namespace
{
    // A port value read back lands within rounding of the value written.
    constexpr float sameValue = 1.0e-6f;
}

Lv2EditorPorts::Lv2EditorPorts (Lv2ControlPorts& portsIn, uint32_t firstPortIndexIn,
                                LV2UI_Write_Function writeIn, LV2UI_Controller controllerIn)
    : ports (portsIn),
      firstPortIndex (firstPortIndexIn),
      write (writeIn),
      controller (controllerIn),
      written (portsIn.size())
{
}

void Lv2EditorPorts::sync()
{
    if (write == nullptr)
        return;

    for (size_t i = 0; i < ports.size(); ++i)
    {
        // The host's value first: a port change lands in the parameter before it does.
        const auto held = ports.heldByHost (i);
        const auto value = ports.parameter (i).getValue();
        auto& last = written[i];

        if (std::abs (value - held) <= sameValue)
        {
            last = {};
            continue;
        }

        if (value == last.value && held == last.heldThen)
            continue;

        const auto portValue = ports.toPort (i, value);
        ports.expectEcho (i, portValue);
        write (controller, firstPortIndex + (uint32_t) i, sizeof (float), 0, &portValue);
        last = { value, held };
    }
}

} // namespace quillon

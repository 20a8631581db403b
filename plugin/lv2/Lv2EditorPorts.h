#pragma once

#include "Lv2ControlPorts.h"

#include <lv2/ui/ui.h>

#include <cstdint>
#include <vector>

namespace quillon
{

/**
    The editor's side of the control ports. The editor sets parameters
    directly; this hands every value the host's port does not stand for yet
    (a knob moved, a preset loaded, a state restored) to the host as a port
    write, so the host shows, saves and automates what the plug-in plays.
    Message thread only.
*/
class Lv2EditorPorts
{
public:
    Lv2EditorPorts (Lv2ControlPorts&, uint32_t firstPortIndex, LV2UI_Write_Function, LV2UI_Controller);

    /** Writes each parameter that differs from its port; a write the host has
        not run with yet is not repeated. */
    void sync();

private:
    struct Written
    {
        float value = -1.0f;
        float heldThen = -1.0f;
    };

    Lv2ControlPorts& ports;
    const uint32_t firstPortIndex;
    const LV2UI_Write_Function write;
    const LV2UI_Controller controller;
    std::vector<Written> written;
};

} // namespace quillon

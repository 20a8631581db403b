#pragma once

#include <lv2/urid/urid.h>

namespace quillon
{

/**
    The URID map an instance uses when its host offers none (lv2apply offers
    no feature at all). JUCE's client cannot run without one; a host without
    it cannot speak atoms either, so such an instance treats its atom ports
    as unconnected.

    One map for the process, shared by all such instances. Mapping takes a
    lock: JUCE's client and the wrapper map while an instance is created,
    never while it runs.
*/
const LV2_URID_Map& fallbackUridMap() noexcept;

} // namespace quillon

#pragma once

#include "ComponentProperties.h"
#include "StemFormats.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quillon::aax
{

class EffectGui;
class EffectParameters;
class HostController;

/** One channel configuration of the effect: its audio ports, properties and process callback. */
struct ComponentDescription
{
    StemFormat input = StemFormats::none, output = StemFormats::none;
    ComponentProperties properties;
    bool hasProcessCallback = false;
};

/** Everything the client tells the host about the effect while it scans the module. */
struct EffectDescription
{
    std::vector<std::string> names;
    std::uint32_t category = 0;
    int numMeters = 0;
    /** Creates the per-instance parameter object, which owns one processor. */
    std::function<std::unique_ptr<EffectParameters> (HostController&)> createParameters;
    /** Creates the host window's contents for an instance. */
    std::function<std::unique_ptr<EffectGui> (EffectParameters&)> createGui;
    std::vector<ComponentDescription> components;

    /** The configuration for these main formats, or nullptr if there is none. */
    const ComponentDescription* findComponent (StemFormat input, StemFormat output) const
    {
        for (const auto& c : components)
            if (c.input == input && c.output == output)
                return &c;

        return nullptr;
    }
};

} // namespace quillon::aax

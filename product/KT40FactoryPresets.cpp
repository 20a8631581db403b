#include "KT40FactoryPresets.h"

#include "KT40PresetData.h"

void addKT40FactoryPresets (quillon::PluginState& state)
{
    // A document's own "preset" attribute differs from the name the user sees; the entry name wins.
    const struct { const char* name; const char* text; int length; } presets[] = {
        { "Limiter",               KT40PresetData::FactoryLimiter_xml,              KT40PresetData::FactoryLimiter_xmlSize },
        { "Saturated Compression", KT40PresetData::FactorySaturatedCompression_xml, KT40PresetData::FactorySaturatedCompression_xmlSize },
        { "Vocal Compression",     KT40PresetData::FactoryVocalCompression_xml,     KT40PresetData::FactoryVocalCompression_xmlSize },
    };

    for (const auto& p : presets)
        state.addFactoryPreset (new quillon::FactoryPreset { p.name, p.text, p.length });
}

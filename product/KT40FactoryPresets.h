#pragma once

#include "framework/PluginState.h"

/** Hands the three compiled-in presets to the state, in menu order. */
void addKT40FactoryPresets (quillon::PluginState&);

#pragma once

#include "framework/UserFolders.h"

/** The product's folder in the maker folder: user presets, the editor's last
    size and the Standalone's settings. The Standalone needs it before any
    processor exists. */
inline juce::File getKT40ProductFolder()
{
    return quillon::UserFolders::getMakerFolder().getChildFile ("KT40Compressor");
}

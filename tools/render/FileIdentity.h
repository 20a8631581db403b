#pragma once

#include <juce_core/juce_core.h>

/**
    Whether two paths name the same file whatever their spelling (links,
    "./", "../"): the same device and inode where the file exists, or else
    the same folder and name.
*/
bool namesSameFile (const juce::File& a, const juce::File& b);

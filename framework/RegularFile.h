#pragma once

#include <juce_core/juce_core.h>

namespace quillon
{

/** Limits for the files read as documents: a preset or Init file may carry
    every optional section with embedded clips; the settings and editor-size
    files hold one element. */
constexpr size_t maxPresetFileBytes = (size_t) 32 << 20;
constexpr size_t maxSettingsFileBytes = (size_t) 64 << 10;

/**
    Reads the whole of a regular file of at most maxBytes into dest. A FIFO,
    a device or a folder is refused without blocking and without reading, so
    a path in a folder the user shares cannot hang the caller or fill memory.
    Returns an empty string on success, else one fixed message: "no such
    file", "not a regular file", "file too large" or "cannot read the file".
*/
juce::String readRegularFile (const juce::File&, size_t maxBytes, juce::MemoryBlock& dest);

} // namespace quillon

#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <string>
#include <vector>

namespace quillon::aax
{

class EffectParameters;

/** One chunk as the host stores it with a project. */
struct Chunk
{
    std::uint32_t type = 0;
    std::string name;
    std::vector<std::uint8_t> data;
};

/**
    The two chunks the host stores per instance: index 0 the controls chunk
    ("elck", every host parameter's value), index 1 the plug-in chunk
    ("juce", exactly the processor's saved state).

    A host takes a chunk's size and then its data, possibly on different
    threads for different chunks; the plug-in chunk's bytes are made when its
    size is taken and handed out once, on that thread.
*/
class StateChunks
{
public:
    static constexpr std::uint32_t controlsType = 0x656C636B; // "elck"
    static constexpr std::uint32_t pluginType   = 0x6A756365; // "juce"
    static constexpr const char* controlsName = "Complete Controls State";

    explicit StateChunks (EffectParameters& p) : parameters (p) {}

    std::int32_t getNumberOfChunks (std::int32_t& numChunks) const;
    std::int32_t getChunkIdFromIndex (std::int32_t index, std::uint32_t& type) const;
    std::int32_t getChunkSize (std::uint32_t type, std::uint32_t& size);
    std::int32_t getChunk (std::uint32_t type, Chunk& chunk);
    /** Restoring the plug-in chunk loads the processor's state and then tells
        the host every parameter's value. */
    std::int32_t setChunk (std::uint32_t type, const Chunk& chunk);

private:
    juce::MemoryBlock writeControls() const;
    std::int32_t readControls (const Chunk&);

    struct PendingState
    {
        juce::MemoryBlock data;
        bool valid = false;
    };

    EffectParameters& parameters;
    juce::ThreadLocalValue<PendingState> pending;
};

} // namespace quillon::aax

/*
 * Saves and restores an instance as two chunks, one written from the host parameters' values and
 * one holding the processor's own state. Saving the processor's state takes two calls on one
 * thread: getChunkSize captures it into a thread-local buffer, then getChunk moves those bytes
 * out. The controls chunk needs no such pairing, as it is written anew for each call. Restoring
 * either chunk ends in setting host parameter values.
 */
#include "StateChunks.h"
#include "EffectParameters.h"
#include "ResultCodes.h"

#include <cmath>
#include <utility>

namespace quillon::aax
{

std::int32_t StateChunks::getNumberOfChunks (std::int32_t& numChunks) const
{
    numChunks = 2;
    return Result::success;
}

std::int32_t StateChunks::getChunkIdFromIndex (std::int32_t index, std::uint32_t& type) const
{
    if (index == 0)
        type = controlsType;
    else if (index == 1)
        type = pluginType;
    else
        return Result::invalidChunkIndex;

    return Result::success;
}

std::int32_t StateChunks::getChunkSize (std::uint32_t type, std::uint32_t& size)
{
    if (type == controlsType)
    {
        // Each value takes eight bytes whatever it is, so one that moves before getChunk does not
        // change this size.
        size = (std::uint32_t) writeControls().getSize();
        return Result::success;
    }

    if (type != pluginType)
        return Result::invalidChunkId;

    auto& state = pending.get();
    state.data.reset();
    parameters.getProcessor().getStateInformation (state.data);
    state.valid = true;
    size = (std::uint32_t) state.data.getSize();
    return Result::success;
}

std::int32_t StateChunks::getChunk (std::uint32_t type, Chunk& chunk)
{
    juce::MemoryBlock block;

    if (type == controlsType)
    {
        block = writeControls();
        chunk.name = controlsName;
    }
    else if (type == pluginType)
    {
        auto& state = pending.get();

        if (! state.valid)
            return Result::chunkSizeNotTaken;

        // These are the bytes getChunkSize measured, even if the processor has changed since.
        // Moving them out ends the capture, so another call needs a new size call first.
        block = std::move (state.data);
        state.valid = false;
        chunk.name.clear();
    }
    else
    {
        return Result::invalidChunkId;
    }

    chunk.type = type;
    const auto* bytes = static_cast<const std::uint8_t*> (block.getData());
    chunk.data.assign (bytes, bytes + block.getSize());
    return Result::success;
}

std::int32_t StateChunks::setChunk (std::uint32_t type, const Chunk& chunk)
{
    if (type == controlsType)
        return readControls (chunk);

    if (type != pluginType)
        return Result::invalidChunkId;

    parameters.getProcessor().setStateInformation (chunk.data.data(), (int) chunk.data.size());

    // The host keeps its own copy of every value; without this it would save
    // the values from before the restore. The host bypass is not part of the
    // processor's state.
    for (const auto& p : parameters.getParameters())
        if (p.id != EffectParameters::masterBypassId)
            parameters.setParameterNormalizedValue (p.id, p.source->getValue());

    return Result::success;
}

// The controls chunk: a count, then each parameter as its ID (zero-terminated
// UTF-8) and its normalised value (little-endian double).
juce::MemoryBlock StateChunks::writeControls() const
{
    // A single parameter with the ID "gain" gives 4 + 5 + 8 = 17 bytes.
    juce::MemoryOutputStream out;
    const auto& list = parameters.getParameters();
    out.writeInt ((int) list.size());

    for (const auto& p : list)
    {
        double value = 0.0;
        parameters.getParameterNormalizedValue (p.id, value);
        out.writeString (p.id);
        out.writeDouble (value);
    }

    return out.getMemoryBlock();
}

std::int32_t StateChunks::readControls (const Chunk& chunk)
{
    // JUCE reads 0 from a stream that is too short, so without this check a truncated count would
    // pass as a chunk with no parameters.
    if (chunk.data.size() < sizeof (std::int32_t))
        return Result::invalidChunkData;

    juce::MemoryInputStream in (chunk.data.data(), chunk.data.size(), false);
    std::vector<std::pair<std::string, double>> entries;

    const auto count = in.readInt();

    // An entry takes at least nine bytes, so a count above the bytes left cannot be true: 500 with
    // 40 bytes left is rejected before the loop.
    if (count < 0 || (juce::int64) count > in.getNumBytesRemaining())
        return Result::invalidChunkData;

    for (int i = 0; i < count; ++i)
    {
        auto id = in.readString().toStdString();

        if (in.getNumBytesRemaining() < (juce::int64) sizeof (double))
            return Result::invalidChunkData;

        // Entries are only collected here and applied once all have parsed, so a chunk cut off in
        // its last entry changes no parameter.
        entries.emplace_back (std::move (id), in.readDouble());
    }

    // Values of parameters this version does not have are left out.
    for (const auto& [id, value] : entries)
        if (parameters.findParameter (id) != nullptr && std::isfinite (value))
            parameters.setParameterNormalizedValue (id, value);

    return Result::success;
}

} // namespace quillon::aax

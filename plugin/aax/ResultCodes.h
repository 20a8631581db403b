#pragma once

#include <cstdint>

namespace quillon::aax
{

/** The result numbers hosts receive from the host-facing calls. */
namespace Result
{
    inline constexpr std::int32_t success            = 0;
    inline constexpr std::int32_t nullObject         = -20004;
    inline constexpr std::int32_t invalidChunkIndex  = -20006;
    inline constexpr std::int32_t invalidChunkId     = -20007;
    /** A controls chunk that does not parse; nothing of it is applied. */
    inline constexpr std::int32_t invalidChunkData   = -20008;
    inline constexpr std::int32_t unimplemented      = -20009;
    inline constexpr std::int32_t invalidParameterId = -20001;
    /** The plug-in chunk's data was asked for on a thread that has not taken its size. */
    inline constexpr std::int32_t chunkSizeNotTaken  = 20700;
}

} // namespace quillon::aax

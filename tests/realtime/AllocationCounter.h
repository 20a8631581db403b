#pragma once

#include <cstddef>

/** Counts heap allocations made by the current thread while counting is on. */
namespace allocation_counter
{
    void start() noexcept;
    /** Stops counting and returns how many allocations were made since start(). */
    std::size_t stop() noexcept;
}

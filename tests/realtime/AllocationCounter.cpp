// Interposes glibc's allocator for this test program only, so allocations
// from JUCE's HeapBlock (malloc) count as well as those from operator new.

#include "AllocationCounter.h"

#include <cerrno>
#include <cstdlib>
#include <new>

// The replacements below forward to these entry points; calling malloc from inside malloc would
// recurse without end.
extern "C"
{
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void* __libc_memalign (std::size_t, std::size_t);
}

namespace
{
    // Thread-local, so allocations on other threads never reach the count of the thread that
    // called start().
    thread_local bool counting = false;
    thread_local std::size_t count = 0;

    inline void noteAllocation() noexcept
    {
        if (counting)
            ++count;
    }
}

namespace allocation_counter
{
    void start() noexcept
    {
        count = 0;
        counting = true;
    }

    std::size_t stop() noexcept
    {
        counting = false;
        return count;
    }
}

// free is not replaced: the blocks still come from glibc's heap, so its own free can release them.
extern "C"
{
    void* malloc (std::size_t size)
    {
        noteAllocation();
        return __libc_malloc (size);
    }

    void* calloc (std::size_t n, std::size_t size)
    {
        noteAllocation();
        return __libc_calloc (n, size);
    }

    void* realloc (void* p, std::size_t size)
    {
        // Counts as one allocation even if the block is resized where it stands.
        noteAllocation();
        return __libc_realloc (p, size);
    }

    int posix_memalign (void** out, std::size_t alignment, std::size_t size)
    {
        noteAllocation();
        *out = __libc_memalign (alignment, size);
        // posix_memalign reports failure through its return value, so ENOMEM is returned here
        // rather than put in errno.
        return *out != nullptr ? 0 : ENOMEM;
    }

    void* aligned_alloc (std::size_t alignment, std::size_t size)
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }
}

/*
 * Rounds the block inward to 2 MiB boundaries and advises what remains.
 */
#include "Platform/MemoryAdvice.h"

#include <cstdint>
#include <sys/mman.h>

namespace Platform {

void adviseHugePages(void *data, std::size_t bytes)
{
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t hugePage = std::uintptr_t(2) << 20;
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    // A 4 MiB block starting at 3 MiB ends at 7 MiB, so only 4 to 6 MiB is advised.
    const std::uintptr_t first = (begin + hugePage - 1) & ~(hugePage - 1);
    const std::uintptr_t last = (begin + bytes) & ~(hugePage - 1);
    if (data && last > first)
        madvise(reinterpret_cast<void *>(first), last - first, MADV_HUGEPAGE); // advice only; failure is harmless
#else
    (void)data;
    (void)bytes;
#endif
}

} // namespace Platform

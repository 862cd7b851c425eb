#include "platform/LargeTables.h"

#include <cstdlib>

#include <sys/mman.h>

namespace {
constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kLargeFrom = std::size_t{1} << 20;
}  // namespace

void* AllocateLargeTable(std::size_t bytes)
{
    if (bytes < kLargeFrom) {
        if (void* p = std::malloc(bytes == 0 ? 1 : bytes))
            return p;
        throw std::bad_alloc();
    }
    const std::size_t rounded = (bytes + kHugePage - 1) & ~(kHugePage - 1);
    void* p = std::aligned_alloc(kHugePage, rounded);
    if (!p)
        throw std::bad_alloc();
    // Only advice: where the kernel has no huge page to give, small pages serve.
    madvise(p, rounded, MADV_HUGEPAGE);
    return p;
}

void FreeLargeTable(void* block, std::size_t) noexcept
{
    std::free(block);
}

#include "platform/LargeTables.h"

#include <cstdlib>

#include <sys/mman.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {
constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kLargeFrom = std::size_t{1} << 20;

#if defined(__GLIBC__)
// glibc gives a block from its threshold up (128 KiB at first) a mapping of its own, but
// raises the threshold to the size of every such block freed, up to 32 MiB. After the first
// large list is cleared, the columns and tables of the next one (4 to 32 MB each at a
// million rows) would then come from the heap, where a freed block below another stays
// resident: after a rename and its undo the process kept about 100 bytes a row of freed
// memory. Fixing the threshold keeps every block of a megabyte or more in its own mapping,
// returned to the system whole when it is freed.
struct FixedMappingThreshold {
    FixedMappingThreshold() { mallopt(M_MMAP_THRESHOLD, static_cast<int>(kLargeFrom)); }
};
const FixedMappingThreshold fixedMappingThreshold;
#endif

// Set once, before any table is made, by a process whose heap is offered for huge pages
// as a whole (UseHeapForLargeTables).
bool tablesFromHeap = false;
}  // namespace

void UseHeapForLargeTables() noexcept
{
    tablesFromHeap = true;
}

void* AllocateLargeTable(std::size_t bytes)
{
    if (bytes < kLargeFrom || tablesFromHeap) {
        void* p = std::malloc(bytes == 0 ? 1 : bytes);
        if (!p)
            throw std::bad_alloc();
        AdviseLargeBlock(p, bytes);  // a table beyond the heap's advised part
        return p;
    }
    const std::size_t rounded = (bytes + kHugePage - 1) & ~(kHugePage - 1);
    void* p = std::aligned_alloc(kHugePage, rounded);
    if (!p)
        throw std::bad_alloc();
    // Only advice: where the kernel has no huge page to give, small pages serve.
    madvise(p, rounded, MADV_HUGEPAGE);
    return p;
}

void AdviseLargeBlock(const void* block, std::size_t bytes) noexcept
{
    if (!block || bytes < kLargeFrom)
        return;
    const auto begin = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t first = (begin + kHugePage - 1) & ~std::uintptr_t{kHugePage - 1};
    const std::uintptr_t end = (begin + bytes) & ~std::uintptr_t{kHugePage - 1};
    if (first < end)
        madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

void FreeLargeTable(void* block, std::size_t) noexcept
{
    std::free(block);
}

// The command line's memory in huge pages.
//
// A command over a folder of 100,000 files fills tens of megabytes of columns, tables and
// journal text once and then exits. In 4 KiB pages that is tens of thousands of page
// faults, and on a virtual machine the first touch of a page costs more than the work
// done on it (about 3 ms a megabyte where this was measured: half of an undo's time
// before its first move). So the blocks below 1 MiB come from a heap that grows by
// 256 MiB at a time, never shrinks (a block freed is used again, its pages already
// there), and whose first step is offered to the kernel for huge pages
// (UseHugePagesForTheHeap); the blocks of 1 MiB or more, which get mappings of their own
// (platform/LargeTables.cpp), are placed on a 2 MiB boundary, rounded up to whole 2 MiB
// pages and offered for huge pages too. Where the kernel has no huge page to give, small
// pages serve as before.
//
// The cost is address space, and at most one partly used huge page a large block: nothing
// to a process that lives for one command. The window, which keeps its list for hours and
// whose resident size per row is measured, keeps the ordinary allocator.
#include "LargeBlocks.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kLargeFrom = std::size_t{1} << 20;

void* Allocate(std::size_t bytes) noexcept
{
    if (bytes < kLargeFrom)
        return std::malloc(bytes == 0 ? 1 : bytes);
    const std::size_t rounded = (bytes + kHugePage - 1) & ~(kHugePage - 1);
    if (rounded < bytes)
        return nullptr;  // too large to round up
    void* block = std::aligned_alloc(kHugePage, rounded);
    if (block)
        madvise(block, rounded, MADV_HUGEPAGE);  // only advice
    return block;
}

void* AllocateOrThrow(std::size_t bytes)
{
    if (void* block = Allocate(bytes))
        return block;
    throw std::bad_alloc();
}

}  // namespace

void UseHugePagesForTheHeap()
{
    constexpr int kHeapStep = 256 << 20;
    mallopt(M_TOP_PAD, kHeapStep);
    mallopt(M_TRIM_THRESHOLD, INT32_MAX);
    // A block from the heap (more than its first top holds, less than the 1 MiB from which
    // blocks get mappings of their own, see platform/LargeTables.cpp) makes it grow by the
    // step; the whole 2 MiB pages of what it grew by are advised.
    const auto before = reinterpret_cast<std::uintptr_t>(sbrk(0));
    void* volatile probe = std::malloc(512 << 10);
    if (!probe)
        return;
    std::memset(probe, 0, 1);
    const auto after = reinterpret_cast<std::uintptr_t>(sbrk(0));
    std::free(probe);
    const std::uintptr_t first = (before + kHugePage - 1) & ~std::uintptr_t{kHugePage - 1};
    const std::uintptr_t end = after & ~std::uintptr_t{kHugePage - 1};
    if (first < end)
        madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

// The replaceable global allocation functions; the aligned and no-throw forms that are not
// replaced here end in these or in the C library's allocator, and every form frees with
// free().
void* operator new(std::size_t bytes)
{
    return AllocateOrThrow(bytes);
}

void* operator new[](std::size_t bytes)
{
    return AllocateOrThrow(bytes);
}

void operator delete(void* block) noexcept
{
    std::free(block);
}

void operator delete[](void* block) noexcept
{
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}

void operator delete[](void* block, std::size_t) noexcept
{
    std::free(block);
}

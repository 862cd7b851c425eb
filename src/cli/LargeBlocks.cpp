// The command line's memory in huge pages.
//
// A command over a folder of 100,000 files fills tens of megabytes of columns, tables and
// journal text once and then exits. In 4 KiB pages that is tens of thousands of page
// faults, and on a virtual machine the first touch of a page costs more than the work
// done on it (about 3 ms a megabyte where this was measured: half of an undo's time
// before its first move). So the C library's heap grows by 256 MiB at a time, never
// shrinks (a block freed is used again, its pages already there), and its first step is
// offered to the kernel for huge pages (UseHugePagesForTheHeap). Blocks of every size,
// a megabyte or more included, are cut from that step one after another, so that they
// share their huge pages: a block placed on a 2 MiB boundary of its own would leave the
// rest of its last huge page unused, zeroed all the same (a quarter of an undo's memory).
// The program's large tables come from the heap too (UseHeapForLargeTables).
// A block of a megabyte or more that lies beyond the first step (a command over a
// million files) has the whole 2 MiB pages inside it offered for huge pages as well.
// Where the kernel has no huge page to give, small pages serve as before.
//
// The cost is address space: nothing to a process that lives for one command. The window,
// which keeps its list for hours and whose resident size per row is measured, keeps the
// ordinary allocator.
#include "LargeBlocks.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include "platform/LargeTables.h"

namespace {

void* Allocate(std::size_t bytes) noexcept
{
    void* block = std::malloc(bytes == 0 ? 1 : bytes);
    AdviseLargeBlock(block, bytes);  // only advice, and only for a megabyte or more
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
    constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
    const auto before = reinterpret_cast<std::uintptr_t>(sbrk(0));
    void* volatile probe = std::malloc(512 << 10);
    if (!probe)
        return;
    std::memset(probe, 0, 1);
    const auto after = reinterpret_cast<std::uintptr_t>(sbrk(0));
    std::free(probe);
    const std::uintptr_t first = (before + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t end = after & ~(kHugePage - 1);
    if (first < end)
        madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
    UseHeapForLargeTables();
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

// The command line's large blocks in huge pages.
//
// A command over a folder of 100,000 files fills tens of megabytes of columns, tables and
// journal text once and then exits. In 4 KiB pages that is thousands of page faults, and
// on a virtual machine they can cost more than the work done on the memory (measured: a
// quarter to a third of an undo's time before its first move). Every block of 64 KiB or more is therefore placed on a
// 2 MiB boundary, rounded up to whole 2 MiB pages and offered to the kernel for huge pages:
// one fault per 2 MiB. Where the kernel has none to give, small pages serve as before.
//
// The cost is address space, and at most one partly used huge page a block: nothing to a
// process that lives for one command. The window, which keeps its list for hours and
// whose resident size per row is measured, keeps the ordinary allocator.
#include <cstddef>
#include <cstdlib>
#include <new>

#include <sys/mman.h>

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kLargeFrom = std::size_t{64} << 10;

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

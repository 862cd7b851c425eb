#pragma once
// Memory for large tables that are read at random (hash tables of a million slots): blocks
// of a megabyte or more are placed on 2 MiB boundaries and offered to the kernel for huge
// pages, so that a lookup costs one cache miss instead of a cache miss and a page-table
// walk. Smaller blocks come from the ordinary heap.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

void* AllocateLargeTable(std::size_t bytes);  // throws std::bad_alloc
void FreeLargeTable(void* block, std::size_t bytes) noexcept;
// Offers the whole 2 MiB pages inside a block of a megabyte or more, allocated but not yet
// written, to the kernel for huge pages: filling it then costs one page fault per 2 MiB
// instead of one per 4 KiB. Smaller blocks are left alone.
#if defined(__GNUC__) && !defined(__clang__)
// Reads nothing of the block (a block just allocated is not yet written).
__attribute__((access(none, 1)))
#endif
void AdviseLargeBlock(const void* block, std::size_t bytes) noexcept;

// For a process whose heap is offered for huge pages as a whole (the command line's): every
// table then comes from the heap like any other block, packed beside the others instead
// of on a 2 MiB boundary of its own, whose last huge page would be partly unused but
// zeroed all the same. Called before the first table is made.
void UseHeapForLargeTables() noexcept;

// v.reserve(n), and the room not yet written offered for huge pages (AdviseLargeBlock): a
// vector of a million rows filled right after costs a few page faults instead of thousands.
template <class Vector>
void ReserveLarge(Vector& v, std::size_t n)
{
    const bool grows = n > v.capacity();
    v.reserve(n);
    if (grows)
        AdviseLargeBlock(v.data() + v.size(), (v.capacity() - v.size()) * sizeof(*v.data()));
}

template <class T>
struct LargeTableAllocator {
    using value_type = T;
    LargeTableAllocator() = default;
    template <class U>
    LargeTableAllocator(const LargeTableAllocator<U>&) noexcept  // NOLINT: rebinding
    {
    }
    T* allocate(std::size_t n) { return static_cast<T*>(AllocateLargeTable(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { FreeLargeTable(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const LargeTableAllocator<U>&) const noexcept
    {
        return true;
    }
};

template <class T>
using LargeTable = std::vector<T, LargeTableAllocator<T>>;

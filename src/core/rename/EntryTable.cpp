/*
 * Fills and builds the table declared with it: Add appends names to one buffer, Build sizes the
 * slots and the filter and places every entry, and IndexOf checks the filter and then probes.
 */
#include "rename/EntryTable.h"

#include "rename/LookAhead.h"

using lookahead::WithLookAhead;

void EntryTable::Reserve(std::size_t entries, std::size_t nameBytes, bool hugePages)
{
    if (hugePages) {
        ReserveLarge(blob_, nameBytes);
        ReserveLarge(ends_, entries);
        ReserveLarge(folder_, entries);
        return;
    }
    blob_.reserve(nameBytes);
    ends_.reserve(entries);
    folder_.reserve(entries);
}

bool EntryTable::Add(std::string_view name, bool isFolder)
{
    // On false the table is left unchanged.
    if (blob_.size() + name.size() > UINT32_MAX || ends_.size() >= UINT32_MAX / 2)
        return false;
    blob_.append(name);
    ends_.push_back(static_cast<std::uint32_t>(blob_.size()));
    folder_.push_back(isFolder ? 1 : 0);
    return true;
}

void EntryTable::Build()
{
    const std::size_t n = ends_.size();
    // At most 70 % of the slots are taken, which keeps probes short at 8 bytes a slot.
    capacity_ = n + n * 3 / 7 + 64;
    slots_.assign(capacity_, 0);
    std::size_t filterBits = 1024;
    // A power of two of at least 16 bits per entry and at least 1024 bits; 100 entries give 2048
    // bits, which is 32 words, with mask 2047.
    while (filterBits < n * 16)
        filterBits <<= 1;
    filter_.assign(filterBits / 64, 0);
    filterMask_ = filterBits - 1;
    // The hash of each entry is taken, and its slot fetched, a few entries before it is
    // placed.
    WithLookAhead(
        0, n,
        [this](std::size_t i) {
            const std::uint64_t hash = HashOf(NameAt(i));
            const std::uint64_t* slots = slots_.data();
            __builtin_prefetch(slots + SlotOf(hash), 1);
            return hash;
        },
        [this](std::size_t i, std::uint64_t hash) {
            Place(static_cast<std::uint32_t>(i), hash);
            return true;
        });
}

void EntryTable::Place(std::uint32_t index, std::uint64_t hash)
{
    std::size_t i = SlotOf(hash);
    // Linear probing that wraps at the end; a free slot always exists because capacity_ is larger
    // than n.
    while (slots_[i] != 0)
        i = i + 1 == capacity_ ? 0 : i + 1;
    // The number is stored as index + 1, so 0 still marks a free slot.
    slots_[i] = (hash & 0xFFFFFFFF00000000ULL) | (std::uint64_t{index} + 1);
    filter_[FilterWord(hash)] |= FilterBits(hash);
}

int EntryTable::IndexOf(std::string_view name, std::uint64_t hash) const
{
    if (slots_.empty())
        return -1;
    const std::uint64_t bits = FilterBits(hash);
    // Most names that are not listed stop here without reading the slots.
    if ((filter_[FilterWord(hash)] & bits) != bits)
        return -1;
    const std::uint64_t print = hash & 0xFFFFFFFF00000000ULL;
    for (std::size_t i = SlotOf(hash);; i = i + 1 == capacity_ ? 0 : i + 1) {
        const std::uint64_t slot = slots_[i];
        // A free slot ends the probe chain.
        if (slot == 0)
            return -1;
        if ((slot & 0xFFFFFFFF00000000ULL) == print) {
            const std::size_t index = (slot & 0xFFFFFFFFULL) - 1;
            if (NameAt(index) == name)
                return static_cast<int>(index);
        }
    }
}

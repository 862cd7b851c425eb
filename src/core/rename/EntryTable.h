#pragma once
// The entries of one listed folder, found by name.
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/LargeTables.h"

// The entries of one folder with whether each is a folder: the names back to back in one
// buffer, found by open addressing over a fingerprint of the name's hash beside the entry's
// number, with the hash computed once by the caller, so that checking 100,000 names costs
// about as much as hashing them and an entry costs about 20 bytes beyond its name.
class EntryTable {
public:
    // Names of up to 16 bytes (most file names) are hashed from two machine words with one
    // wide multiplication; longer ones by the standard library's hash.
    static std::uint64_t HashOf(std::string_view name)
    {
        const std::size_t n = name.size();
        if (n > 16)
            return std::hash<std::string_view>()(name);
        std::uint64_t a = 0, b = 0;
        if (n >= 8) {
            std::memcpy(&a, name.data(), 8);
            std::memcpy(&b, name.data() + n - 8, 8);  // overlaps a for 8 to 15 bytes
        } else if (n >= 4) {
            std::uint32_t x, y;
            std::memcpy(&x, name.data(), 4);
            std::memcpy(&y, name.data() + n - 4, 4);
            a = x;
            b = y;
        } else if (n > 0) {
            a = static_cast<unsigned char>(name[0]) |
                (std::uint64_t{static_cast<unsigned char>(name[n / 2])} << 8) |
                (std::uint64_t{static_cast<unsigned char>(name[n - 1])} << 16);
        }
        __extension__ typedef unsigned __int128 Wide;
        const Wide m = static_cast<Wide>(a ^ 0x9E3779B97F4A7C15ULL) *
                       (b ^ 0xC2B2AE3D27D4EB4FULL ^ (std::uint64_t{n} << 56));
        std::uint64_t h = static_cast<std::uint64_t>(m) ^ static_cast<std::uint64_t>(m >> 64);
        h ^= h >> 29;
        h *= 0xBF58476D1CE4E5B9ULL;
        return h ^ (h >> 32);
    }
    // Room for `entries` names of `nameBytes` in all; with `hugePages`, the room of a large
    // table is offered for huge pages (ReserveLarge), for a listing that lives briefly.
    void Reserve(std::size_t entries, std::size_t nameBytes, bool hugePages = false);
    // False when the names no longer fit the table's 32-bit offsets (4 GiB of names).
    // Entries added are found once Build has run.
    bool Add(std::string_view name, bool isFolder);
    // Makes the table of the entries added so far, in one pass.
    void Build();
    // -1 when there is no such entry, 0 for a file (or link), 1 for a folder.
    int Find(std::string_view name, std::uint64_t hash) const
    {
        const int e = IndexOf(name, hash);
        return e < 0 ? -1 : folder_[static_cast<std::size_t>(e)];
    }
    // Fetches ahead the memory that a lookup of `hash` reads first.
    void Prefetch(std::uint64_t hash) const
    {
        const std::uint64_t* filter = filter_.data();
        if (filter)
            __builtin_prefetch(filter + FilterWord(hash));
    }
    // False when no entry can have this hash (most names that are not listed).
    bool MayHold(std::uint64_t hash) const
    {
        const std::uint64_t* filter = filter_.data();
        if (!filter)
            return false;
        const std::uint64_t bits = FilterBits(hash);
        return (filter[FilterWord(hash)] & bits) == bits;
    }
    // The entry's number (0 to size() - 1), or -1.
    int IndexOf(std::string_view name, std::uint64_t hash) const;
    bool IsFolder(int index) const { return folder_[static_cast<std::size_t>(index)] != 0; }
    std::string_view NameAt(std::size_t index) const
    {
        const std::uint32_t begin = index == 0 ? 0 : ends_[index - 1];
        return std::string_view(blob_).substr(begin, ends_[index] - begin);
    }
    std::size_t size() const { return ends_.size(); }

private:
    // A name sets two bits of one word of the filter, chosen by bits of its hash that
    // neither the word's choice nor the other bit uses: about 1.4 % of names that are not
    // listed find both set, where one bit let through about 6 %.
    std::size_t FilterWord(std::uint64_t hash) const { return ((hash >> 32) & filterMask_) >> 6; }
    static std::uint64_t FilterBits(std::uint64_t hash)
    {
        return (std::uint64_t{1} << ((hash >> 32) & 63)) | (std::uint64_t{1} << ((hash >> 20) & 63));
    }
    std::size_t SlotOf(std::uint64_t hash) const
    {
        return static_cast<std::size_t>(((hash & 0xFFFFFFFFULL) * capacity_) >> 32);
    }
    void Place(std::uint32_t index, std::uint64_t hash);
    std::string blob_;                 // every name, back to back
    std::vector<std::uint32_t> ends_;  // where each name ends in blob_
    std::vector<char> folder_;
    // 0 for a free slot, else the upper 32 bits of the hash above the entry's number + 1:
    // a probe reads one word and compares names only when the fingerprints agree.
    LargeTable<std::uint64_t> slots_;
    std::size_t capacity_ = 0;
    // Sixteen bits per entry, each entry setting two of one word: a name whose two bits are
    // not both set is not listed, which is the usual answer for a new name.
    LargeTable<std::uint64_t> filter_;
    std::uint64_t filterMask_ = 0;
};

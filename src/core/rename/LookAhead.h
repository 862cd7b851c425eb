#pragma once
// Walking a range of items with the memory of each item fetched a few items before it is
// used, so that the cache misses of that many items overlap.
#include <cstddef>
#include <cstdint>

namespace lookahead {

// How many items ahead a lookup's memory is fetched, so that the cache misses of that many
// items overlap.
constexpr std::size_t kAhead = 16;

// Calls use(i, look(i)) for i from begin to end - 1 in order, look(i + kAhead) having been
// called before use(i, ...): look takes an item's hash and fetches the memory that using the
// item will read. use returns false to stop; then so does this.
template <typename Look, typename Use>
bool WithLookAhead(std::size_t begin, std::size_t end, const Look& look, const Use& use)
{
    std::uint64_t ahead[kAhead];
    for (std::size_t i = begin; i < end && i < begin + kAhead; ++i)
        ahead[i % kAhead] = look(i);
    for (std::size_t i = begin; i < end; ++i) {
        const std::uint64_t value = ahead[i % kAhead];
        if (i + kAhead < end)
            ahead[i % kAhead] = look(i + kAhead);
        if (!use(i, value))
            return false;
    }
    return true;
}

}  // namespace lookahead

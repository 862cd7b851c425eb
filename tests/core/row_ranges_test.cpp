// Per-row passes spread over the cores: every row is worked exactly once, in pieces that
// follow each other, a pass started from inside a pass still runs, and an exception
// reaches the caller after every piece has ended.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

#include "platform/RowRanges.h"

TEST(RowRanges, EveryRowOnceInOrderedPieces)
{
    for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{70000},
                                    std::size_t{262147}}) {
        std::vector<std::atomic<int>> seen(count);
        const unsigned pieces = RowRangePieces(count);
        std::vector<std::pair<std::size_t, std::size_t>> ranges(pieces);
        ForEachRowRange(count, [&](std::size_t begin, std::size_t end, unsigned piece) {
            ranges[piece] = {begin, end};
            for (std::size_t r = begin; r < end; ++r)
                seen[r].fetch_add(1);
        });
        for (std::size_t r = 0; r < count; ++r)
            ASSERT_EQ(seen[r].load(), 1) << "row " << r << " of " << count;
        EXPECT_EQ(ranges.front().first, 0u);
        EXPECT_EQ(ranges.back().second, count);
        for (unsigned k = 1; k < pieces; ++k)
            EXPECT_EQ(ranges[k].first, ranges[k - 1].second);
    }
}

TEST(RowRanges, PassInsideAPassAndErrors)
{
    const std::size_t count = 200000;
    std::atomic<std::size_t> inner{0};
    ForEachRowRange(count, [&](std::size_t begin, std::size_t end, unsigned) {
        ForEachRowRange(end - begin, [&](std::size_t b, std::size_t e, unsigned) { inner += e - b; });
    });
    EXPECT_EQ(inner.load(), count);

    std::atomic<std::size_t> worked{0};
    EXPECT_THROW(ForEachRowRange(count,
                                 [&](std::size_t begin, std::size_t end, unsigned piece) {
                                     worked += end - begin;
                                     if (piece + 1 == RowRangePieces(count))
                                         throw std::runtime_error("the last piece fails");
                                 }),
                 std::runtime_error);
    EXPECT_EQ(worked.load(), count);  // the other pieces ran to their end
    // The pool is usable after a failed pass.
    std::atomic<std::size_t> after{0};
    ForEachRowRange(count, [&](std::size_t begin, std::size_t end, unsigned) { after += end - begin; });
    EXPECT_EQ(after.load(), count);
}

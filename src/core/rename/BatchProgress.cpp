/*
 * Turns each finished row into progress calls: the rows callback fires every RowsBetweenCounts
 * rows and on the last row, and the blocks callback fires only when the block count grows.
 */
#include "rename/BatchProgress.h"

#include <cstdint>
#include <limits>

std::string ProgressBlocks(int blocks)
{
    std::string text;
    for (int i = 0; i < blocks; ++i)
        text += "■";
    return text;
}

void ProgressTracker::RowDone(int row)
{
    const int done = row + 1;
    if (progress_.WantsRows() && (done % progress_.RowsBetweenCounts() == 0 || done == rowCount_))
        progress_.RowsDone(done, rowCount_);
    // 64-bit so that 20 * done cannot overflow; 7 of 30 rows gives 140 / 30 = 4 blocks.
    const auto blocks = static_cast<int>(std::int64_t{20} * done / rowCount_);
    if (blocks <= shown_)
        return;
    shown_ = blocks;
    progress_(blocks);
}

int ProgressTracker::RowsUntilCount(int rowsDone) const
{
    if (!progress_.WantsRows())
        return std::numeric_limits<int>::max();
    const int every = progress_.RowsBetweenCounts();
    // With every = 50 and 120 rows done, 30 more rows are due.
    return every - rowsDone % every;
}

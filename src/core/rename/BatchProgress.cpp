#include "rename/BatchProgress.h"

#include <cstdint>

std::string ProgressBlocks(int blocks)
{
    std::string text;
    for (int i = 0; i < blocks; ++i)
        text += "■";
    return text;
}

void ProgressTracker::RowDone(int row)
{
    const auto blocks = static_cast<int>(std::int64_t{20} * (row + 1) / rowCount_);
    if (blocks <= shown_)
        return;
    shown_ = blocks;
    if (progress_)
        progress_(blocks);
}


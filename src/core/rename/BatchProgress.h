#pragma once
// The progress pane of a batch: up to 20 "■", one more each time another twentieth of the
// rows is done.
#include <functional>
#include <string>
#include <utility>

// Called when the progress pane is due another "■": `blocks` is the new total (1 to 20),
// the integer part of 20 * rows done / row count. Called only when it grows.
using BatchProgress = std::function<void(int blocks)>;

// The progress pane's text for a number of blocks.
std::string ProgressBlocks(int blocks);

// Counts the rows of one batch and calls the progress callback when another block is due,
// so that the pane is written at most 20 times whatever the number of rows.
class ProgressTracker {
public:
    ProgressTracker(int rowCount, BatchProgress progress)
        : rowCount_(rowCount), progress_(std::move(progress))
    {
    }
    // `row` + 1 rows are done.
    void RowDone(int row);

private:
    int rowCount_;
    int shown_ = 0;
    BatchProgress progress_;
};

#pragma once
// The progress of a batch as a window follows it: the progress pane's blocks (up to 20 "■",
// one more each time another twentieth of the rows is done), now and then the number of
// rows done, and the user's request to stop, which the executor reads between moves.
#include <atomic>
#include <concepts>
#include <functional>
#include <string>
#include <utility>

// Set by the window's 取消 (from any thread); the batch stops at the next move that does
// not leave a file under a temporary name.
class BatchCancel {
public:
    void Request() { requested_.store(true, std::memory_order_relaxed); }
    bool Requested() const { return requested_.load(std::memory_order_relaxed); }

private:
    std::atomic<bool> requested_{false};
};

// Every part may be empty. Built straight from the blocks callback, so that a plain
// function of the blocks is a BatchProgress.
class BatchProgress {
public:
    using Blocks = std::function<void(int blocks)>;
    using Rows = std::function<void(int done, int total)>;

    BatchProgress() = default;
    // Called when the pane is due another "■": `blocks` is the new total (1 to 20), the
    // integer part of 20 * rows done / row count. Called only when it grows.
    template <typename F>
        requires std::invocable<F&, int> && (!std::same_as<std::remove_cvref_t<F>, BatchProgress>)
    BatchProgress(F blocks) : blocks_(std::move(blocks))  // NOLINT: implicit on purpose
    {
    }

    // Called every `every` rows and when the last row is done, with the rows done and the
    // row count: a window shows the count and handles its events (the 取消 button).
    BatchProgress& WithRows(Rows rows, int every)
    {
        rows_ = std::move(rows);
        every_ = every > 0 ? every : 1;
        return *this;
    }
    BatchProgress& WithCancel(const BatchCancel* cancel)
    {
        cancel_ = cancel;
        return *this;
    }

    explicit operator bool() const { return static_cast<bool>(blocks_); }
    void operator()(int blocks) const
    {
        if (blocks_)
            blocks_(blocks);
    }
    void RowsDone(int done, int total) const
    {
        if (rows_)
            rows_(done, total);
    }
    bool WantsRows() const { return static_cast<bool>(rows_); }
    int RowsBetweenCounts() const { return every_; }
    bool CancelRequested() const { return cancel_ && cancel_->Requested(); }

private:
    Blocks blocks_;
    Rows rows_;
    int every_ = 1;
    const BatchCancel* cancel_ = nullptr;
};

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
    bool CancelRequested() const { return progress_.CancelRequested(); }
    // How many more rows may be done before the rows callback is due; a large number when
    // there is none. The executor ends its runs of back-to-back moves there, so that a
    // cancel given in the callback stops the batch at once.
    int RowsUntilCount(int rowsDone) const;

private:
    int rowCount_;
    int shown_ = 0;
    BatchProgress progress_;
};

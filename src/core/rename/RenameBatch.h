#pragma once
// Renaming every listed file to its new name, one row after another, and the summary
// shown when a batch (or its undo) is over.
#include <functional>
#include <string>
#include <utility>

#include "list/FileList.h"
#include "platform/FileSystem.h"
#include "rename/UndoRecord.h"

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
    void RowDone(int row);

private:
    int rowCount_;
    int shown_ = 0;
    BatchProgress progress_;
};

// Renames folder+from to folder+to without touching any other file. Fails without a file
// operation when either name is not a valid file name; fails when folder+from is a folder
// or `to` exists; a name equal to the current one succeeds without a file operation.
bool RenameInFolder(FolderRenamer& renamer, const std::string& folder, const std::string& from,
                    const std::string& to);

// Renames the file of every row from names[r] to newNames[r], which the caller has
// computed for all rows beforehand. A renamed row takes its new name into names; a failed
// row shows its new name in column 1. Column 3 reads "更名成功" or "更名失败". The undo
// record is replaced by one entry per row: the old name of a renamed row, empty for a
// failed one. Returns the number of rows renamed.
int RenameAll(FileList& files, UndoRecord& undo, const BatchProgress& progress = {},
              RenameCalls& calls = SystemRenameCalls());

enum class BatchKind { Rename, Undo };

// What the summary box shows: its text, its title and its icon (64 information when every
// row succeeded, 48 warning otherwise).
struct BatchSummary {
    std::string text;
    std::string title;
    int icon = 0;
};

BatchSummary BatchSummaryText(BatchKind kind, int total, int succeeded);

#pragma once
// Renaming every listed file to its new name through a plan of moves, and the summary
// shown when a batch (or its undo) is over.
#include <string>

#include "list/FileList.h"
#include "platform/FileSystem.h"
#include "rename/BatchProgress.h"
#include "rename/RenameExecutor.h"
#include "list/UndoRecord.h"

// Renames folder+from to folder+to without touching any other file. Fails without a file
// operation when either name is not a valid file name; fails when folder+from is a folder
// or `to` exists; a name equal to the current one succeeds without a file operation.
bool RenameInFolder(FolderRenamer& renamer, const std::string& folder, const std::string& from,
                    const std::string& to);

struct RenameOptions {
    // Rename in an order that reaches the new names (chains, and cycles through temporary
    // names) instead of strict row order.
    bool ordered = false;
    // Told about the plan before the first move and about every move (a journal).
    RenameObserver* observer = nullptr;
};

// Renames the file of every row from names[r] to newNames[r], which the caller has
// computed for all rows beforehand, through PlanRename and ExecutePlan. A renamed row takes
// its new name into names; a failed row shows its new name in column 1 and the reason in
// `failures`. Column 3 reads "更名成功" or "更名失败". The preview's conflict marks are
// cleared. The undo record is replaced by one entry per row: the old name of a renamed row,
// empty for a failed one (a file left under a temporary name keeps its old name there, so
// that undo brings it back). A row whose name stays reads "未改变"; one that a stopped batch
// did not reach keeps its name and reads "未更名"; an MP3 row that got no name for want of
// a tag reads "无标签". Returns the number of rows renamed.
int RenameAll(FileList& files, UndoRecord& undo, const BatchProgress& progress = {},
              RenameCalls& calls = SystemRenameCalls(), const RenameOptions& options = {});
// RenameAll of a plan the caller made with PlanForRows(files, files.count(), ordered);
// `cancelled`, when given, tells whether the user stopped the batch.
int RenamePlanned(FileList& files, UndoRecord& undo, RenamePlan& plan,
                  const BatchProgress& progress, RenameCalls& calls, RenameObserver* observer,
                  bool* cancelled = nullptr);

// The details of the summary box, one line a row ("第 N 行 name：…"): every row that
// failed with its reason, then the rows a stopped batch did not reach, then the rows whose
// name did not change; empty when there is none.
std::string BatchDetailsText(const FileList& files);

// The plan RenameAll makes of rows [0, planned), the others keeping their files: the
// preview checks the names it shows against it.
RenamePlan PlanForRows(const FileList& files, int planned, bool ordered);

enum class BatchKind { Rename, Undo };

// What the summary box shows: its text, its title and its icon (64 information when every
// row succeeded, 48 warning otherwise).
struct BatchSummary {
    std::string text;
    std::string title;
    int icon = 0;
};

BatchSummary BatchSummaryText(BatchKind kind, int total, int succeeded);
// The summary of a rename batch the user stopped: the rows renamed, failed and not reached.
BatchSummary CancelledSummaryText(int total, int succeeded, int notReached);

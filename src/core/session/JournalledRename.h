#pragma once
// The rename batch and the undo of the last batch with the journal around them (the
// folder in AppState::journalFolder). Both front ends run their batches through here.
// A batch whose journal cannot be begun does not start: nothing moves, and the list and
// the undo record stay as they were.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "session/AppState.h"
#include "platform/FileSystem.h"
#include "rename/BatchProgress.h"
#include "rename/RenameBatch.h"

struct JournalledBatch {
    int succeeded = 0;  // rows renamed (or undone)
    // Why the batch did not start: the errno value of the journal's failure (ENOENT for a
    // program without a journal folder); 0 when it ran.
    int journalError = 0;
    // The user stopped the batch (the progress's cancel): its journal ends as a finished
    // batch of the moves made, and the undo record holds exactly those.
    bool cancelled = false;
    bool started() const { return journalError == 0; }
};

// Called once the batch's plan is made and before its journal begins and anything moves:
// a seam for tests that change the disk in between.
using BeforeBatchHook = std::function<void()>;

// RenameAll of every row (new names already computed), `ordered` as the order option,
// journalled; a cancel requested through `progress` stops it between moves. The undo record remembers the journal's id, so that undoing the batch is
// recorded as undoing it.
JournalledBatch RenameAllJournalled(AppState& state, bool ordered, const BatchProgress& progress = {},
                                    RenameCalls& calls = SystemRenameCalls(),
                                    const BeforeBatchHook& beforeBatch = {});

// The same with a journal the caller made, having already started the listing of the first
// row's folder (JournalObserver::ListAhead) while it was still adding the rows: the command
// line knows the folder before it lists it.
class JournalObserver;
JournalledBatch RenameAllWithJournal(AppState& state, JournalObserver& journal, bool ordered,
                                     const BatchProgress& progress = {}, RenameCalls& calls = SystemRenameCalls(),
                                     const BeforeBatchHook& beforeBatch = {});

// After a batch: the rows a rule could not name (the rule's issue for each, as the rules
// gave them) kept their names, so each is marked failed with its reason and is no longer
// counted among the rows renamed.
void MarkRowsNoRuleCouldName(FileList& files, const std::vector<std::pair<int, RowIssue>>& issues,
                             JournalledBatch& batch);

// UndoLastRename, journalled as a batch that reverses the last one.
JournalledBatch UndoLastRenameJournalled(AppState& state, const BatchProgress& progress = {},
                                         RenameCalls& calls = SystemRenameCalls(),
                                         const BeforeBatchHook& beforeBatch = {});

// What the user is told when a batch did not start for want of its journal: the journal's
// folder and the reason, in the words of the summary box.
std::string JournalRefusalText(BatchKind kind, const std::string& journalFolder, int error);

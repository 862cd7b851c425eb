#pragma once
// The rename batch and the undo of the last batch with the journal around them (the
// folder in AppState::journalFolder, none when it is empty). Both front ends run their
// batches through here.
#include <string>

#include "list/AppState.h"
#include "platform/FileSystem.h"
#include "rename/BatchProgress.h"

// RenameAll of every row (new names already computed), `ordered` as the order option,
// journalled. The undo record remembers the journal's id, so that undoing the batch is
// recorded as undoing it. Returns the number of rows renamed.
int RenameAllJournalled(AppState& state, bool ordered, const BatchProgress& progress = {},
                        RenameCalls& calls = SystemRenameCalls());

// UndoLastRename, journalled as a batch that reverses the last one.
int UndoLastRenameJournalled(AppState& state, const BatchProgress& progress = {},
                             RenameCalls& calls = SystemRenameCalls());

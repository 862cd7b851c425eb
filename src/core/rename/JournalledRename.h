#pragma once
// The rename batch and the undo of the last batch with the journal around them: the
// planned moves reach the disk before the first one is made, and each move is recorded
// as it is made, so an interrupted batch can be finished or rolled back and a complete
// one undone after a restart. Both front ends run their batches through here.
#include <string>
#include <vector>

#include "list/FileList.h"
#include "platform/FileSystem.h"
#include "rename/RenameBatch.h"
#include "rename/UndoRecord.h"

struct JournalledBatch {
    int succeeded = 0;
    // The journal's id; empty when no journal could be written (no state folder, or it
    // is not writable): the batch then runs as it would without one.
    std::string journalId;
    // Per row: the errno value of its failed move (EINVAL for an invalid name), 0 when
    // it succeeded.
    std::vector<int> errors;
};

// RenameAll with the journal in `journalFolder` (none when it is empty).
JournalledBatch RenameAllJournalled(FileList& files, UndoRecord& undo, const std::string& journalFolder,
                                    const BatchProgress& progress = {},
                                    RenameCalls& calls = SystemRenameCalls());

// UndoLastRename with the journal: the undo is a batch of its own that reverses
// `undoneId` (the journal of the batch it undoes, when there was one).
JournalledBatch UndoLastRenameJournalled(FileList& files, const UndoRecord& undo,
                                         const std::string& journalFolder, const std::string& undoneId,
                                         const BatchProgress& progress = {},
                                         RenameCalls& calls = SystemRenameCalls());

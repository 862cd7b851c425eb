#pragma once
// What can be done with a journal after the batch's process is gone: finish or roll back
// an interrupted batch, and undo a complete one.
//
// Where each file is, is not taken from the records alone (a crash can lose the last
// ones): the file of a row is looked up under each of its names (old, temporary, new) and
// recognised by the device and inode recorded before the batch began. What that finds
// decides each row's current name and the name it is to get; the moves are then planned
// and run as a rename batch's are (RenamePlan.h, RenameExecutor.h): never replacing an
// existing file, swaps and cycles through a temporary name.
#include <memory>
#include <string>
#include <vector>

#include "platform/FileSystem.h"
#include "rename/FolderIdentities.h"
#include "rename/Journal.h"

enum class RecoveryChoice { Finish, Rollback };

// What a recovery or an undo did, by row.
struct JournalOutcome {
    int rows = 0;     // rows it dealt with
    int moved = 0;    // rows it moved to the name asked for
    int already = 0;  // rows that were already under that name
    // Rows left alone: undo, whose file no longer carries the batch's new name; both,
    // whose file was replaced by another or that the journal has no identity for.
    int skipped = 0;
    int failed = 0;   // rows left under their other name because a move failed
    int missing = 0;  // rows whose file is under none of its names
    // Lines of the journal that could not be read (each named among the problems); the
    // rows they belong to were left as they are.
    int damaged = 0;
    // One line per row that did not end under the name asked for: its path and why.
    std::vector<std::string> problems;
    // Rows whose file changed name: folder, name before, name after.
    std::vector<JournalMove> changes;
    // Undo: the id of the undo batch's own journal (empty when none could be written).
    std::string journalId;
    // Undo: why its journal could not be begun (an errno value); nothing was moved then.
    int journalError = 0;
    // Recovery: the batch's journal had its end by the time its lock was taken (its own
    // process or another recovery finished it); nothing was done.
    bool completeBefore = false;

    bool AllDone() const { return failed == 0 && missing == 0 && skipped == 0 && damaged == 0; }
};

// Finishes (every file to its new name) or rolls back (every file to its old name) an
// interrupted batch, records what happened in its journal and closes it as complete. A
// row whose move cannot be made is brought back to the name it had at the other end, so
// that no file stays under a temporary name. The journal is read again once its lock is
// held, and what it says then is what is acted on. False in `ok` when nothing was done:
// the journal is held by a running process, or it was complete by then (completeBefore).
JournalOutcome RecoverBatch(const JournalBatch& batch, RecoveryChoice choice, bool& ok,
                            RenameCalls& calls = SystemRenameCalls());

// Gives the files of a complete batch their old names back, in the reverse of the batch's
// order (so swaps and chains undo cleanly), as a batch of its own with its own journal in
// `journalFolder`. Rows whose file no longer carries the name the batch gave are skipped.
// The batch is taken by value: its names move into the undo's list rather than being copied.
// `ahead`, when given, is a listing of the batch's first folder the caller began before it
// read the journal; without one, a batch of many rows lists that folder here.
JournalOutcome UndoJournalledBatch(const std::string& journalFolder, JournalBatch batch,
                                   RenameCalls& calls = SystemRenameCalls(),
                                   std::unique_ptr<IdentityListingAhead> ahead = nullptr);

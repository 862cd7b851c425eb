#pragma once
// The session: what the window and the command line do with the list and the journals, in
// one place, so that neither holds rename logic of its own. The preview's conflict marks,
// the journalled rename and undo of the last batch (JournalledRename.h), the undo of any
// batch of the history, and the recovery of interrupted batches.
#include <string>
#include <vector>

#include "platform/FileSystem.h"
#include "rename/JournalRecovery.h"
#include "rename/JournalStore.h"
#include "session/AppState.h"
#include "session/JournalledRename.h"

// Marks the rows of [0, n) whose rename would fail, as the batch (`ordered` as its order
// option) would meet them, from the listings kept in state.snapshots; rows past n lose
// their marks. While nothing can conflict the plan is not made at all. Returns the last
// row at or past n that had a mark before (its cells changed), -1 when none had.
int MarkPreviewConflicts(AppState& state, int n, bool ordered);

// The batch that undo without a choice takes back: the newest complete rename batch that
// renamed a file and has not been undone; null when there is none.
const JournalSummary* LastUndoableBatch(const std::vector<JournalSummary>& all);

// The undo of a batch chosen from the history.
struct HistoryUndo {
    // The batch's whole journal could be read and is complete; nothing was done otherwise.
    bool read = false;
    // "日志已损坏：…" lines for the damaged lines of the batch's plan (its readable moves
    // are undone all the same).
    std::vector<std::string> damage;
    JournalOutcome outcome;

    bool AllDone() const { return read && damage.empty() && outcome.journalError == 0 && outcome.AllDone(); }
};

// Reads the whole journal of `chosen` (the history read its first and last lines only) and
// gives its files their old names back as an undo batch journalled in `journalFolder`.
HistoryUndo UndoHistoryBatch(const std::string& journalFolder, const JournalSummary& chosen,
                             RenameCalls& calls = SystemRenameCalls());

// Batches whose process died before their end, oldest first (FindInterruptedBatches).
std::vector<JournalBatch> InterruptedBatches(const std::string& journalFolder);

// Finishes or rolls back an interrupted batch (RecoverBatch); `ok` false when nothing was
// done.
JournalOutcome RecoverInterruptedBatch(const JournalBatch& batch, RecoveryChoice choice, bool& ok,
                                       RenameCalls& calls = SystemRenameCalls());

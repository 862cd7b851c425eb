#pragma once
// The session: what the window and the command line do with the list and the journals, in
// one place, so that neither holds rename logic of its own. The preview's conflict marks,
// the journalled rename and undo of the last batch (JournalledRename.h), the undo of any
// batch of the history, and the recovery of interrupted batches.
#include <cstdint>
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
    // A later undo batch has given the batch's names back already: nothing was read or
    // moved (UndoRefusalText says so).
    bool alreadyUndone = false;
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
// The same, refused up front (alreadyUndone) when `all` (ListJournals) shows that the
// batch was undone already, so that no file is tried.
HistoryUndo UndoHistoryBatch(const std::string& journalFolder, const std::vector<JournalSummary>& all,
                             const JournalSummary& chosen, RenameCalls& calls = SystemRenameCalls());

// "批次 N 已撤消".
std::string UndoRefusalText(const std::string& batchId);

// How the history names a batch: "批次 N", or for an undo batch "撤消批次 M" (M the batch it
// reverses); a batch without its end adds "（已中断）".
std::string BatchLabel(const JournalSummary& batch);

// The history as the window lists it: the complete batches of BatchHistory (at most
// `limit`) and every batch that an earlier run left unfinished and that waits for its
// recovery (complete false, `renamed` the rows whose moves were all made), newest first.
std::vector<JournalSummary> HistoryWithInterrupted(const std::string& journalFolder, std::size_t limit);

// One file of a batch as the history shows it: its name before and after the batch (the
// first and last name of its row's moves) and what became of its moves.
struct BatchFile {
    enum class Status : std::uint8_t { Done, Failed, NotMoved, Unreadable };
    std::string folder;
    std::string from;
    std::string to;
    Status status = Status::NotMoved;
};
// The files of a batch read whole (ReadJournal), in the order of their rows' first moves.
std::vector<BatchFile> BatchFiles(const JournalBatch& batch);
// "更名成功", "更名失败", "未更名", "日志已损坏" (for an undo batch "撤消成功", "撤消失败", "未撤消").
std::string BatchFileStatusText(JournalKind kind, BatchFile::Status status);

// Batches whose process died before their end, oldest first (FindInterruptedBatches).
std::vector<JournalBatch> InterruptedBatches(const std::string& journalFolder);

// Finishes or rolls back an interrupted batch (RecoverBatch); `ok` false when nothing was
// done.
JournalOutcome RecoverInterruptedBatch(const JournalBatch& batch, RecoveryChoice choice, bool& ok,
                                       RenameCalls& calls = SystemRenameCalls());

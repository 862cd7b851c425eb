#include "session/Session.h"

#include "rename/PlanPrediction.h"
#include "rename/RenameBatch.h"

int MarkPreviewConflicts(AppState& state, int n, bool ordered)
{
    FileList& files = state.files;
    FolderSnapshots& snapshots = state.snapshots;
    // Rows past the preview keep no mark: their new names are not shown.
    int lastMarked = -1;
    if (snapshots.rowsMayBeMarked)
        for (int r = files.count() - 1; r >= n && lastMarked < 0; --r)
            if (files.conflicts[static_cast<std::size_t>(r)])
                lastMarked = r;
    if (NothingConflicts(files.folders, files.names, files.newNames, n, snapshots)) {
        if (snapshots.rowsMayBeMarked)
            files.conflicts.Reset(files.conflicts.size());
        snapshots.rowsMayBeMarked = false;
    } else {
        const RenamePlan plan = PlanForRows(files, n, ordered);
        files.conflicts = PredictPlan(plan, files.folders, files.names, snapshots);
        snapshots.rowsMayBeMarked = true;
    }
    return lastMarked >= n ? lastMarked : -1;
}

const JournalSummary* LastUndoableBatch(const std::vector<JournalSummary>& all)
{
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (it->complete && it->kind == JournalKind::Rename && it->renamed > 0 && !IsUndone(all, it->id))
            return &*it;
    return nullptr;
}

HistoryUndo UndoHistoryBatch(const std::string& journalFolder, const JournalSummary& chosen, RenameCalls& calls)
{
    HistoryUndo undo;
    JournalBatch batch;
    if (!ReadJournal(chosen.path, batch) || !batch.complete)
        return undo;
    undo.read = true;
    undo.damage = DamageLines(batch);
    undo.outcome = UndoJournalledBatch(journalFolder, batch, calls);
    return undo;
}

std::vector<JournalBatch> InterruptedBatches(const std::string& journalFolder)
{
    return FindInterruptedBatches(journalFolder);
}

JournalOutcome RecoverInterruptedBatch(const JournalBatch& batch, RecoveryChoice choice, bool& ok,
                                       RenameCalls& calls)
{
    return RecoverBatch(batch, choice, ok, calls);
}

/*
 * Session operations that sit between the list and the journals. MarkPreviewConflicts predicts,
 * from the kept folder listings, which previewed renames would fail. The undo of a history batch
 * is refused when the batch was undone already. Otherwise its whole journal is read and handed to
 * UndoJournalledBatch. HistoryWithInterrupted merges interrupted batches into the history and
 * sorts by id, and BatchFiles reduces a batch's moves to one status per file. The recovery
 * functions forward to FindInterruptedBatches and RecoverBatch.
 */
#include "session/Session.h"

#include <algorithm>
#include <memory>
#include <utility>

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
    // When nothing can conflict, no plan is made; the marks are cleared only if some may exist,
    // and the flag records that none do.
    if (NothingConflicts(files.folders, files.names, files.newNames, n, snapshots)) {
        if (snapshots.rowsMayBeMarked)
            files.conflicts.Reset(files.conflicts.size());
        snapshots.rowsMayBeMarked = false;
    } else {
        // The plan covers rows [0, n) only, and its prediction replaces the whole set of marks.
        const RenamePlan plan = PlanForRows(files, n, ordered);
        files.conflicts = PredictPlan(plan, files.folders, files.names, snapshots);
        snapshots.rowsMayBeMarked = true;
    }
    // The loop stops at n, so lastMarked is either -1 or at least n here.
    return lastMarked >= n ? lastMarked : -1;
}

const JournalSummary* LastUndoableBatch(const std::vector<JournalSummary>& all)
{
    const std::vector<char> undone = UndoneFlags(all);
    // Walks from the last entry back; a batch qualifies only if complete, a rename, renamed at
    // least one file and not flagged as undone.
    for (std::size_t i = all.size(); i-- > 0;) {
        const JournalSummary& b = all[i];
        if (b.complete && b.kind == JournalKind::Rename && b.renamed > 0 && !undone[i])
            return &b;
    }
    return nullptr;
}

HistoryUndo UndoHistoryBatch(const std::string& journalFolder, const JournalSummary& chosen, RenameCalls& calls)
{
    HistoryUndo undo;
    // The batch's first folder is listed for its files' identities on another thread while
    // its journal is read, sized for the batch's files (their names' length unknown yet).
    std::unique_ptr<IdentityListingAhead> ahead;
    // The listing ahead starts only for batches of at least kListAtRows files, with 16 bytes per
    // file guessed for their names.
    if (chosen.renamed >= static_cast<int>(IdentityLookup::kListAtRows)) {
        const auto files = static_cast<std::size_t>(chosen.renamed);
        ahead = IdentityListingAhead::Start(chosen.folder, {}, {files, files * 16});
    }
    JournalBatch batch;
    // An unreadable or incomplete journal gives an undo with read false, and no file is moved.
    if (!ReadJournal(chosen.path, batch) || !batch.complete)
        return undo;
    undo.read = true;
    // Damage lines are kept beside the outcome; the readable moves are still undone.
    undo.damage = DamageLines(batch);
    undo.outcome = UndoJournalledBatch(journalFolder, std::move(batch), calls, std::move(ahead));
    return undo;
}

HistoryUndo UndoHistoryBatch(const std::string& journalFolder, const std::vector<JournalSummary>& all,
                             const JournalSummary& chosen, RenameCalls& calls)
{
    // The undone check comes before anything is read, so a refused undo tries no file.
    if (IsUndone(all, chosen.id)) {
        HistoryUndo refused;
        refused.alreadyUndone = true;
        return refused;
    }
    return UndoHistoryBatch(journalFolder, chosen, calls);
}

std::string UndoRefusalText(const std::string& batchId)
{
    return "批次 " + batchId + " 已撤消";
}

std::string BatchLabel(const JournalSummary& batch)
{
    std::string label = batch.kind == JournalKind::Undo ? "撤消批次 " + batch.undoes : "批次 " + batch.id;
    if (!batch.complete)
        label += "（已中断）";
    return label;
}

std::vector<JournalSummary> HistoryWithInterrupted(const std::string& journalFolder, std::size_t limit)
{
    std::vector<JournalSummary> history = BatchHistory(journalFolder, limit);
    for (const JournalBatch& batch : FindInterruptedBatches(journalFolder)) {
        // An interrupted batch whose header could not be read is left out of the history.
        if (!batch.headerRead)
            continue;  // nothing of it can be trusted; the start-up names it
        JournalSummary summary;
        summary.id = batch.id;
        summary.path = batch.path;
        summary.kind = batch.kind;
        summary.time = batch.time;
        summary.undoes = batch.undoes;
        summary.folder = batch.FirstFolder();
        summary.complete = false;
        summary.renamed = batch.RenamedCount();
        summary.damage = batch.damage;
        history.push_back(std::move(summary));
    }
    // Ids are decimal numbers that grow from batch to batch.
    std::stable_sort(history.begin(), history.end(), [](const JournalSummary& a, const JournalSummary& b) {
        if (a.id.size() != b.id.size())
            return a.id.size() > b.id.size();
        return a.id > b.id;
    });
    return history;
}

std::vector<BatchFile> BatchFiles(const JournalBatch& batch)
{
    std::vector<BatchFile> files;
    const auto rows = batch.RowMoves();
    files.reserve(rows.size());
    for (const auto& row : rows) {
        const JournalMove& first = batch.moves[row.front()];
        // A row's name before the batch is its first move's source and its name after is its last
        // move's target: for moves a→t and t→b the file shows a and b.
        BatchFile file{first.folder, first.from, batch.moves[row.back()].to, BatchFile::Status::NotMoved};
        // Statuses are tested in a fixed order: unreadable, then done, then any failed move; a row
        // none of them fits stays NotMoved.
        if (batch.RowUnreadable(row))
            file.status = BatchFile::Status::Unreadable;
        else if (batch.RowDone(row))
            file.status = BatchFile::Status::Done;
        else if (std::any_of(row.begin(), row.end(), [&batch](std::size_t m) { return batch.failed[m] != 0; }))
            file.status = BatchFile::Status::Failed;
        files.push_back(std::move(file));
    }
    return files;
}

std::string BatchFileStatusText(JournalKind kind, BatchFile::Status status)
{
    const bool undo = kind == JournalKind::Undo;
    switch (status) {
    case BatchFile::Status::Done: return undo ? "撤消成功" : "更名成功";
    case BatchFile::Status::Failed: return undo ? "撤消失败" : "更名失败";
    case BatchFile::Status::NotMoved: return undo ? "未撤消" : "未更名";
    // A damaged journal reads the same for rename and undo batches.
    case BatchFile::Status::Unreadable: return "日志已损坏";
    }
    return {};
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

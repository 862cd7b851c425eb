#include "rename/JournalledRename.h"

#include <cerrno>

#include "rename/Journal.h"

namespace {

// One move per row that will touch the disk: both names valid and different.
std::vector<JournalMove> RowMoves(const FileList& files, const std::vector<std::string>& targets,
                                  std::vector<int>& moveOfRow)
{
    std::vector<JournalMove> moves;
    moveOfRow.assign(static_cast<std::size_t>(files.count()), -1);
    for (int r = 0; r < files.count(); ++r) {
        const auto i = static_cast<std::size_t>(r);
        if (i >= targets.size())
            break;
        const auto& from = files.names[i];
        const auto& to = targets[i];
        if (!IsValidFileName(from) || !IsValidFileName(to) || from == to)
            continue;
        moveOfRow[i] = static_cast<int>(moves.size());
        moves.push_back({r, files.folders[i], from, to});
    }
    return moves;
}

// Renames one row, recording the move; the errno value or 0.
int MoveRow(FolderRenamer& renamer, JournalWriter& journal, int move, const std::string& folder,
            const std::string& from, const std::string& to)
{
    if (!IsValidFileName(from) || !IsValidFileName(to))
        return EINVAL;
    if (from == to)
        return 0;
    const int err = renamer.Rename(folder, from, to);
    if (move >= 0) {
        if (err == 0)
            journal.Done(static_cast<std::size_t>(move));
        else
            journal.Failed(static_cast<std::size_t>(move));
    }
    return err;
}

}  // namespace

JournalledBatch RenameAllJournalled(FileList& files, UndoRecord& undo, const std::string& journalFolder,
                                    const BatchProgress& progress, RenameCalls& calls)
{
    JournalledBatch out;
    const int count = files.count();
    std::vector<int> moveOfRow;
    JournalWriter journal(journalFolder);
    if (!journalFolder.empty() && journal.Begin(JournalKind::Rename, RowMoves(files, files.newNames, moveOfRow)))
        out.journalId = journal.id();
    else
        moveOfRow.assign(static_cast<std::size_t>(count), -1);

    undo.names.assign(static_cast<std::size_t>(count), std::string());
    out.errors.assign(static_cast<std::size_t>(count), 0);
    ProgressTracker tracker(count, progress);
    FolderRenamer renamer(calls);
    for (int r = 0; r < count; ++r) {
        const auto i = static_cast<std::size_t>(r);
        const int err = MoveRow(renamer, journal, moveOfRow[i], files.folders[i], files.names[i], files.newNames[i]);
        out.errors[i] = err;
        if (err == 0) {
            undo.names[i] = files.names[i];
            files.names[i] = files.newNames[i];
            files.renameStates[i] = "更名成功";
            files.stateIcons[i] = StateIcon::Ok;
            ++out.succeeded;
        } else {
            files.shownNewNames[i] = files.newNames[i];
            files.renameStates[i] = "更名失败";
            files.stateIcons[i] = StateIcon::Failed;
        }
        tracker.RowDone(r);
    }
    journal.Finish();
    return out;
}

JournalledBatch UndoLastRenameJournalled(FileList& files, const UndoRecord& undo,
                                         const std::string& journalFolder, const std::string& undoneId,
                                         const BatchProgress& progress, RenameCalls& calls)
{
    JournalledBatch out;
    const int count = files.count();
    std::vector<std::string> targets(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < targets.size() && i < undo.names.size(); ++i)
        targets[i] = undo.names[i];
    std::vector<int> moveOfRow;
    JournalWriter journal(journalFolder);
    if (!journalFolder.empty() && journal.Begin(JournalKind::Undo, RowMoves(files, targets, moveOfRow), undoneId))
        out.journalId = journal.id();
    else
        moveOfRow.assign(static_cast<std::size_t>(count), -1);

    out.errors.assign(static_cast<std::size_t>(count), 0);
    ProgressTracker tracker(count, progress);
    FolderRenamer renamer(calls);
    for (int r = 0; r < count; ++r) {
        const auto i = static_cast<std::size_t>(r);
        // An empty entry is a row whose rename failed (or one appended after the batch):
        // nothing to give back.
        const int err = MoveRow(renamer, journal, moveOfRow[i], files.folders[i], files.names[i], targets[i]);
        out.errors[i] = err;
        if (err == 0) {
            files.names[i] = targets[i];
            files.renameStates[i] = "撤消成功";
            files.stateIcons[i] = StateIcon::Ok;
            ++out.succeeded;
        } else {
            files.renameStates[i] = "撤消失败";
            files.stateIcons[i] = StateIcon::Failed;
        }
        tracker.RowDone(r);
    }
    journal.Finish();
    return out;
}

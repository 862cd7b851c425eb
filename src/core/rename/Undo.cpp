#include "rename/Undo.h"

int UndoLastRename(FileList& files, const UndoRecord& undo, const BatchProgress& progress,
                   RenameCalls& calls)
{
    const int count = files.count();
    ProgressTracker tracker(count, progress);
    FolderRenamer renamer(calls);
    int undone = 0;
    for (int r = 0; r < count; ++r) {
        const auto i = static_cast<std::size_t>(r);
        // An empty entry is a row whose rename failed (or one appended after the batch):
        // there is nothing to give back, and RenameInFolder refuses the empty name.
        const bool hasEntry = i < undo.names.size();
        if (hasEntry && RenameInFolder(renamer, files.folders[i], files.names[i], undo.names[i])) {
            files.names[i] = undo.names[i];
            files.renameStates[i] = "撤消成功";
            files.stateIcons[i] = StateIcon::Ok;
            ++undone;
        } else {
            files.renameStates[i] = "撤消失败";
            files.stateIcons[i] = StateIcon::Failed;
        }
        tracker.RowDone(r);
    }
    return undone;
}

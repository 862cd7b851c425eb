#include "rename/JournalledRename.h"

#include "rename/JournalObserver.h"
#include "rename/RenameBatch.h"
#include "rename/Undo.h"

int RenameAllJournalled(AppState& state, bool ordered, const BatchProgress& progress, RenameCalls& calls)
{
    JournalObserver journal(state.journalFolder, JournalKind::Rename);
    // The plan starts from the first row: its folder is listed while the plan is made.
    if (state.files.count() > 0)
        journal.ListAhead(state.files.folders[0]);
    const int renamed = RenameAll(state.files, state.undo, progress, calls, RenameOptions{ordered, &journal});
    state.undo.journalId = journal.journalId();
    return renamed;
}

int UndoLastRenameJournalled(AppState& state, const BatchProgress& progress, RenameCalls& calls)
{
    JournalObserver journal(state.journalFolder, JournalKind::Undo, state.undo.journalId);
    // Undo starts from the last row.
    if (state.files.count() > 0)
        journal.ListAhead(state.files.folders[static_cast<std::size_t>(state.files.count() - 1)]);
    return UndoLastRename(state.files, state.undo, progress, calls, &journal);
}

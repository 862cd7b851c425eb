#include "rename/JournalledRename.h"

#include "rename/JournalObserver.h"
#include "rename/RenameBatch.h"
#include "rename/Undo.h"

int RenameAllJournalled(AppState& state, bool ordered, const BatchProgress& progress, RenameCalls& calls)
{
    JournalObserver journal(state.journalFolder, JournalKind::Rename);
    const int renamed = RenameAll(state.files, state.undo, progress, calls, RenameOptions{ordered, &journal});
    state.undo.journalId = journal.journalId();
    return renamed;
}

int UndoLastRenameJournalled(AppState& state, const BatchProgress& progress, RenameCalls& calls)
{
    JournalObserver journal(state.journalFolder, JournalKind::Undo, state.undo.journalId);
    return UndoLastRename(state.files, state.undo, progress, calls, &journal);
}

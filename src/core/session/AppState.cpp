/*
 * Keeps the undo record indexed by the same rows as the file list. Removals drop the same flagged
 * rows from both, and appends first cut the undo record back to the current row count.
 */
#include "session/AppState.h"

void RemoveRows(AppState& state, const std::vector<char>& remove)
{
    state.undo.RemoveRows(remove);
    state.files.RemoveRows(remove);
}

namespace {
void TrimUndoForAppend(AppState& state)
{
    // Runs before the append, so new rows have no undo entry.
    state.undo.TrimTo(static_cast<std::size_t>(state.files.count()));
}
}  // namespace

void AppendRow(AppState& state, std::string name, std::string_view folder)
{
    TrimUndoForAppend(state);
    state.files.AppendRow(std::move(name), folder);
}

void AppendRow(AppState& state, std::string name, std::uint32_t folderId)
{
    TrimUndoForAppend(state);
    state.files.AppendRowInFolder(std::move(name), folderId);
}

void AppendRows(AppState& state, std::size_t count, std::uint32_t folderId,
                const std::function<std::string(std::size_t)>& nameOf)
{
    TrimUndoForAppend(state);
    state.files.AppendRowsInFolder(count, folderId, nameOf);
}

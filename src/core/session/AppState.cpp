#include "session/AppState.h"

void RemoveRows(AppState& state, const std::vector<char>& remove)
{
    auto& undo = state.undo.names;
    if (!undo.empty()) {
        std::size_t out = 0;
        for (std::size_t in = 0; in < undo.size(); ++in) {
            if (in < remove.size() && remove[in])
                continue;
            if (out != in)
                undo[out] = std::move(undo[in]);
            ++out;
        }
        undo.resize(out);
    }
    state.files.RemoveRows(remove);
}

namespace {
void TrimUndoForAppend(AppState& state)
{
    // Entries past the end of the record already count as empty, so a row appended to
    // a list whose record is shorter needs nothing; a longer record is trimmed first so
    // that the new row does not inherit an entry.
    auto& undo = state.undo.names;
    const auto row = static_cast<std::size_t>(state.files.count());
    if (undo.size() > row)
        undo.resize(row);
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

#include "rename/Undo.h"

#include <algorithm>
#include <cstdint>

#include "rename/RenamePlan.h"

namespace {
// Row r's old name from the record, empty when it has none: the record's own names when
// they are one per row (the usual case: a million names copied would be 32 MB of fresh
// memory), else a copy of them fitted to the rows in `fitted`.
const std::vector<std::string>& UndoTargets(const FileList& files, const UndoRecord& undo,
                                            std::vector<std::string>& fitted)
{
    const auto rows = static_cast<std::size_t>(files.count());
    if (undo.names.size() == rows)
        return undo.names;
    fitted.assign(rows, std::string());
    for (std::size_t i = 0; i < rows && i < undo.names.size(); ++i)
        fitted[i] = undo.names[i];
    return fitted;
}
}  // namespace

RenamePlan PlanUndo(const FileList& files, const UndoRecord& undo)
{
    return PlanUndo(files, undo, {});
}

RenamePlan PlanUndo(const FileList& files, const UndoRecord& undo, const std::vector<char>& leave)
{
    std::vector<std::string> fitted;
    const std::vector<std::string>* recorded = &UndoTargets(files, undo, fitted);
    std::vector<std::string> kept;
    if (std::find(leave.begin(), leave.end(), 1) != leave.end()) {
        kept = *recorded;
        for (std::size_t i = 0; i < kept.size() && i < leave.size(); ++i)
            if (leave[i])
                kept[i].clear();
        recorded = &kept;
    }
    const std::vector<std::string>& targets = *recorded;
    // The moves of the batch taken back newest first: the reverse of row order, or for an
    // ordered batch a plan of its own over the restored names, started from the last row,
    // which puts chains and exchanged names back in the reverse of their order.
    RenamePlan plan = PlanRename(files.folders, files.names, targets, files.count(),
                                 PlanOptions{undo.ordered, true});
    for (std::size_t i = 0; i < targets.size(); ++i)
        if (targets[i].empty()) {
            // The row's rename had failed, or the row was added after the batch; or its
            // name now holds another file.
            const bool left = i < leave.size() && leave[i];
            plan.refusals[i] = {left ? RowProblem::FileReplaced : RowProblem::NothingToUndo};
        }
    return plan;
}

std::vector<char> RowsReplacedSinceTheBatch(const FileList& files, const UndoRecord& undo,
                                            IdentityLookup& lookup, std::vector<FileIdentity>& current)
{
    const std::size_t rows = std::min({static_cast<std::size_t>(files.count()), undo.names.size(),
                                       undo.identities.size()});
    std::vector<char> replaced(static_cast<std::size_t>(files.count()), 0);
    current.assign(rows, FileIdentity{});
    const auto checked = [&](std::size_t r) { return !undo.names[r].empty() && undo.identities[r].known(); };
    std::vector<std::size_t> rowsInFolder(files.folders.table().size(), 0);
    for (std::size_t r = 0; r < rows; ++r)
        if (checked(r))
            ++rowsInFolder[files.folders.IdOf(r)];
    // From the last row, as the undo moves and as the folder listed ahead was chosen.
    std::uint32_t folder = UINT32_MAX;
    for (std::size_t r = rows; r-- > 0;) {
        if (!checked(r))
            continue;
        const std::uint32_t id = files.folders.IdOf(r);
        if (id != folder) {
            folder = id;
            lookup.Use(files.folders[r], files.folders.identities()[id], rowsInFolder[id], files.names[r]);
        }
        current[r] = lookup.Get(files.names[r]);
        replaced[r] = current[r].known() && current[r] != undo.identities[r];
    }
    return replaced;
}

int UndoLastRename(FileList& files, const UndoRecord& undo, const BatchProgress& progress,
                   RenameCalls& calls, RenameObserver* observer)
{
    RenamePlan plan = PlanUndo(files, undo);
    return UndoPlanned(files, undo, plan, progress, calls, observer);
}

int UndoPlanned(FileList& files, const UndoRecord& undo, RenamePlan& plan,
                const BatchProgress& progress, RenameCalls& calls, RenameObserver* observer)
{
    std::vector<std::string> fitted;
    const std::vector<std::string>& targets = UndoTargets(files, undo, fitted);
    const BatchOutcome out = ExecutePlan(plan, files.folders, files.names, calls, progress, observer);

    for (std::size_t i = 0; i < targets.size(); ++i) {
        // A row that a stopped batch never reached has nothing to undo and nothing failed:
        // it keeps saying so.
        if (targets[i].empty() && files.renameStates[i] == RenameState::NotRenamed) {
            files.failures.Set(i, {});
            continue;
        }
        files.failures.Set(i, out.issues[i]);
        if (out.rows[i] == RowOutcome::Renamed || out.rows[i] == RowOutcome::Unchanged) {
            files.names[i] = targets[i];
            files.renameStates[i] = RenameState::Undone;
            files.stateIcons[i] = StateIcon::Ok;
        } else {
            files.renameStates[i] = RenameState::UndoFailed;
            files.stateIcons[i] = StateIcon::Failed;
        }
    }
    for (const auto& [row, temporary] : out.stranded)
        files.names[static_cast<std::size_t>(row)] = temporary;
    return out.succeeded;
}

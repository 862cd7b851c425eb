/*
 * Predicts which rows of a rename plan would fail by replaying the plan's moves over kept folder
 * listings, without renaming anything. FolderSnapshots::Get lists each folder once and keeps it.
 * Simulation lays an overlay of names changed by earlier moves over those unchanged listings.
 * Attempt checks each move against that state and records it when it would succeed. A group of
 * moves through a temporary name begins with a ToTemporary move and ends with a FromTemporary
 * move, and a failure at the end takes the group's earlier moves back.
 */
#include "rename/ConflictCheck.h"

#include <sys/stat.h>

#include "platform/FileSystem.h"

// A folder already kept is returned as it is. Otherwise it is listed and marked Listed, Unreadable
// (it exists but could not be listed) or Missing (stat fails too).
const FolderSnapshots::Folder& FolderSnapshots::Get(const std::string& folder)
{
    const auto found = folders_.find(folder);
    if (found != folders_.end())
        return found->second;
    // The entry is made before listing so that the callback fills it in place.
    Folder& f = folders_[folder];
    const bool listed = ListFolderEntries(
        folder, [&f](std::string_view name, bool isFolder) { f.entries.emplace(name, isFolder); },
        f.nameMax);
    if (listed) {
        f.state = Folder::Listed;
    } else {
        struct stat st;
        // An empty folder name stands for the current directory.
        f.state = stat(folder.empty() ? "." : folder.c_str(), &st) == 0 ? Folder::Unreadable
                                                                         : Folder::Missing;
    }
    return f;
}

namespace {

// `name` views strings owned by the plan's moves or by `names`, which must outlive the simulation.
struct Key {
    int folder;
    std::string_view name;
    bool operator==(const Key&) const = default;
};
struct KeyHash {
    std::size_t operator()(const Key& k) const
    {
        // The folder number is spread by a multiplication so that one name in two folders hashes
        // apart.
        return std::hash<std::string_view>()(k.name) ^
               (static_cast<std::size_t>(k.folder) * 0x9e3779b97f4a7c15ULL);
    }
};

// What a name of a folder holds at some point of the simulated batch.
struct Slot {
    enum Kind : unsigned char { Absent, File, Folder } kind = Absent;
    int owner = -1;        // the row whose file it is, -1 for a file outside the list
    bool arrived = false;  // the owner has moved into it during the batch
};

// Replays the plan once in order; each row ends up Pending, Arrived or Failed, with its issue.
class Simulation {
public:
    Simulation(const RenamePlan& plan, const FolderColumn& folders,
               const std::vector<std::string>& names, FolderSnapshots& snapshots)
        : plan_(plan), folders_(folders), names_(names)
    {
        const auto count = plan.rows.size();
        // fid_ turns each row's folder-table id into a dense index into snapshots_; rows in table
        // folders 3, 1, 3 get 0, 1, 0.
        fid_.resize(count);
        // Each folder of the table that a row uses is listed once, in the order of the rows.
        std::vector<int> ids(folders.table().size(), -1);
        for (std::size_t r = 0; r < count; ++r) {
            int& id = ids[folders.IdOf(r)];
            if (id < 0) {
                id = static_cast<int>(snapshots_.size());
                snapshots_.push_back(&snapshots.Get(folders[r]));
            }
            fid_[r] = id;
        }
        // Each successful Attempt writes two keys.
        overlay_.reserve(plan.moves.size() * 2);
        issues_.assign(count, RowIssue{});
        state_.assign(count, 0);
        // Rows the plan refused keep the plan's refusal and have no moves to replay.
        for (std::size_t r = 0; r < count; ++r)
            if (plan.rows[r] == RowPlan::Refused)
                issues_[r] = plan.refusals[r];
    }

    std::vector<RowIssue> Run()
    {
        for (std::size_t i = 0; i < plan_.moves.size(); ++i)
            Step(i);
        // A row in a folder that exists but could not be listed gets no issue, refusals included,
        // since nothing is known of its folder.
        for (std::size_t r = 0; r < issues_.size(); ++r)
            if (Unknown(static_cast<int>(r)))
                issues_[r] = {};
        return std::move(issues_);
    }

private:
    enum RowState : unsigned char { Pending, Arrived, Failed };

    bool Unknown(int row) const
    {
        return snapshots_[static_cast<std::size_t>(fid_[static_cast<std::size_t>(row)])]->state ==
               FolderSnapshots::Folder::Unreadable;
    }

    void Step(std::size_t i)
    {
        const RenameMove& m = plan_.moves[i];
        const auto r = static_cast<std::size_t>(m.row);
        // After a ToTemporary move the row stays Pending, because its file sits under a temporary
        // name until its FromTemporary move.
        switch (m.kind) {
        case MoveKind::Direct:
            if (RowIssue issue = Attempt(m))
                Fail(m.row, issue);
            else
                state_[r] = Arrived;
            break;
        case MoveKind::ToTemporary:
            // Remembers where the group starts so that a failed finish can undo the moves after
            // it, and resets the group's cause.
            groupStart_ = i;
            groupFailedRow_ = -1;
            if (RowIssue issue = Attempt(m)) {
                Fail(m.row, issue);
                groupFailedRow_ = m.row;
            }
            break;
        case MoveKind::FromTemporary:
            // The row already failed earlier in its group, so its file never reached the temporary
            // name.
            if (state_[r] == Failed)
                break;
            if (RowIssue issue = Attempt(m)) {
                Fail(m.row, issue);
                TakeBackGroup(i);
            } else {
                state_[r] = Arrived;
            }
            break;
        }
    }

    // Checks one move as the executor's system calls would, and makes it when it would
    // succeed.
    RowIssue Attempt(const RenameMove& m)
    {
        const int f = fid_[static_cast<std::size_t>(m.row)];
        const Slot source = Lookup(f, m.from);
        // The name is free in both the overlay and the listing.
        if (source.kind == Slot::Absent)
            return {RowProblem::SourceMissing};
        // Another row has moved in where this row's file was: that file had gone.
        if (m.kind != MoveKind::FromTemporary && source.arrived && source.owner != m.row)
            return {RowProblem::SourceMissing};
        if (source.kind == Slot::Folder)
            return {RowProblem::SourceIsFolder};
        // A move to a temporary name is not checked against its target.
        if (m.kind != MoveKind::ToTemporary) {
            const long nameMax = snapshots_[static_cast<std::size_t>(f)]->nameMax;
            // With a limit of 255, a 256-byte name fails, and the limit is carried as the issue's
            // detail.
            if (static_cast<long>(m.to.size()) > nameMax)
                return {RowProblem::NameTooLong, static_cast<int>(nameMax)};
            const Slot target = Lookup(f, m.to);
            if (target.kind == Slot::Folder)
                return {RowProblem::TargetIsFolder};
            if (target.kind == Slot::File) {
                // The target is a file outside the list or the row's own file.
                if (target.owner < 0 || target.owner == m.row)
                    return {RowProblem::TargetExists};
                // Another row has already moved onto this name during the batch, so both rows want
                // the same new name.
                if (target.arrived)
                    return {RowProblem::SameNewName, target.owner};
                // Another row's file still holds the name, and that row has not moved yet.
                return {RowProblem::TargetHeld, target.owner};
            }
        }
        Put(f, m.from, Slot{});
        // Only a final name counts as arrived, so a file under a temporary name never triggers the
        // check that its source has gone.
        Put(f, m.to, Slot{Slot::File, m.row, m.kind != MoveKind::ToTemporary});
        return {};
    }

    // Undoes a failed group from its last move back. For A to tmp, B to A, C to B and tmp to C, a
    // failed tmp to C restores C, then B, as CycleUndone naming the cause, then puts the finishing
    // row's file back at A.
    void TakeBackGroup(std::size_t last)
    {
        const RenameMove& finish = plan_.moves[last];
        const int cause = groupFailedRow_ >= 0 ? groupFailedRow_ : finish.row;
        // The loop visits last - 1 down to groupStart_ + 1; the finishing move itself is handled
        // after it.
        for (std::size_t j = last; j-- > groupStart_ + 1;) {
            const RenameMove& m = plan_.moves[j];
            const auto r = static_cast<std::size_t>(m.row);
            // Moves that failed or were skipped left nothing to undo.
            if (state_[r] != Arrived)
                continue;
            const int f = fid_[r];
            Put(f, m.to, Slot{});
            Put(f, m.from, Slot{Slot::File, m.row, false});
            Fail(m.row, {RowProblem::CycleUndone, cause});
        }
        const int f = fid_[static_cast<std::size_t>(finish.row)];
        Put(f, finish.from, Slot{});
        Put(f, plan_.moves[groupStart_].from, Slot{Slot::File, finish.row, false});
    }

    void Fail(int row, RowIssue issue)
    {
        state_[static_cast<std::size_t>(row)] = Failed;
        issues_[static_cast<std::size_t>(row)] = issue;
        // The first real failure in a group becomes its cause; the undo issues it produces never
        // replace it.
        if (groupFailedRow_ < 0 && issue.problem != RowProblem::CycleUndone)
            groupFailedRow_ = row;
    }

    // Names the batch has touched are answered from the overlay; other names are answered from the
    // folder's listing.
    Slot Lookup(int f, std::string_view name)
    {
        const auto it = overlay_.find(Key{f, name});
        if (it != overlay_.end())
            return it->second;
        const FolderSnapshots::Folder& folder = *snapshots_[static_cast<std::size_t>(f)];
        const auto e = folder.entries.find(name);
        if (e == folder.entries.end())
            return {};
        if (e->second)
            return Slot{Slot::Folder, -1, false};
        return Slot{Slot::File, HolderOf(f, name), false};
    }

    void Put(int f, std::string_view name, Slot slot) { overlay_[Key{f, name}] = slot; }

    // The row listed with this name, for names the batch has not touched yet. The map is
    // made when the first occupied target needs it.
    int HolderOf(int f, std::string_view name)
    {
        // Built once. When two rows share a name in one folder, emplace keeps the lower row.
        if (!holdersBuilt_) {
            holdersBuilt_ = true;
            holders_.reserve(names_.size());
            for (std::size_t r = 0; r < names_.size(); ++r)
                holders_.emplace(Key{fid_[r], names_[r]}, static_cast<int>(r));
        }
        const auto it = holders_.find(Key{f, name});
        return it == holders_.end() ? -1 : it->second;
    }

    const RenamePlan& plan_;
    const FolderColumn& folders_;
    const std::vector<std::string>& names_;
    // The row's index into snapshots_.
    std::vector<int> fid_;
    std::vector<const FolderSnapshots::Folder*> snapshots_;
    // Names changed by the batch, keyed by folder and name.
    std::unordered_map<Key, Slot, KeyHash> overlay_;
    bool holdersBuilt_ = false;
    std::unordered_map<Key, int, KeyHash> holders_;
    std::vector<RowIssue> issues_;
    // Each row's RowState.
    std::vector<unsigned char> state_;
    // The index of the current group's ToTemporary move.
    std::size_t groupStart_ = 0;
    // The row that first failed in the current group, or -1.
    int groupFailedRow_ = -1;
};

}  // namespace

// One issue per row; an empty issue means the row would succeed or its folder could not be read.
std::vector<RowIssue> PredictPlan(const RenamePlan& plan, const FolderColumn& folders,
                                  const std::vector<std::string>& names,
                                  FolderSnapshots& snapshots)
{
    return Simulation(plan, folders, names, snapshots).Run();
}

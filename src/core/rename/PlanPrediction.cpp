#include "rename/PlanPrediction.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <unordered_map>

#include "platform/LargeTables.h"
#include "platform/RowRanges.h"
#include "rename/LookAhead.h"

using lookahead::WithLookAhead;

namespace {

struct Key {
    int folder;
    std::string_view name;
    bool operator==(const Key&) const = default;
};
struct KeyHash {
    std::size_t operator()(const Key& k) const
    {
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

// The names the simulated batch has touched, with what they hold now: flat arrays and
// open addressing, keyed by folder number and name (views into the plan and the rows).
class Overlay {
public:
    explicit Overlay(std::size_t expected)
    {
        std::size_t capacity = 64;
        while (capacity < expected * 2)
            capacity <<= 1;
        Resize(capacity);
        entries_.reserve(expected);
    }
    const Slot* Find(int folder, std::string_view name, std::uint64_t hash) const
    {
        const std::uint64_t h = Mix(folder, hash);
        for (std::size_t i = h & mask_;; i = (i + 1) & mask_) {
            const int e = slots_[i];
            if (e < 0)
                return nullptr;
            const Entry& x = entries_[static_cast<std::size_t>(e)];
            if (x.hash == h && x.folder == folder && x.name == name)
                return &x.slot;
        }
    }
    void Put(int folder, std::string_view name, std::uint64_t hash, Slot slot)
    {
        const std::uint64_t h = Mix(folder, hash);
        std::size_t i = h & mask_;
        for (;; i = (i + 1) & mask_) {
            const int e = slots_[i];
            if (e < 0)
                break;
            Entry& x = entries_[static_cast<std::size_t>(e)];
            if (x.hash == h && x.folder == folder && x.name == name) {
                x.slot = slot;
                return;
            }
        }
        slots_[i] = static_cast<int>(entries_.size());
        entries_.push_back({h, folder, name, slot});
        if (entries_.size() * 2 > slots_.size()) {
            Resize(slots_.size() * 2);
            for (std::size_t e = 0; e < entries_.size(); ++e) {
                std::size_t j = entries_[e].hash & mask_;
                while (slots_[j] >= 0)
                    j = (j + 1) & mask_;
                slots_[j] = static_cast<int>(e);
            }
        }
    }

private:
    struct Entry {
        std::uint64_t hash;
        int folder;
        std::string_view name;
        Slot slot;
    };
    static std::uint64_t Mix(int folder, std::uint64_t hash)
    {
        return hash ^ (static_cast<std::uint64_t>(folder) * 0x9e3779b97f4a7c15ULL);
    }
    void Resize(std::size_t capacity)
    {
        slots_.assign(capacity, -1);
        mask_ = capacity - 1;
    }
    std::vector<int> slots_;
    std::vector<Entry> entries_;
    std::size_t mask_ = 0;
};

class Simulation {
public:
    Simulation(const RenamePlan& plan, const FolderColumn& folders,
               const std::vector<std::string>& names, FolderSnapshots& snapshots)
        : plan_(plan), names_(names)
    {
        const auto count = plan.rows.size();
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
        issues_.assign(count, RowIssue{});
        state_.assign(count, 0);
        for (std::size_t r = 0; r < count; ++r)
            if (plan.rows[r] == RowPlan::Refused)
                issues_[r] = plan.refusals[r];
    }

    std::vector<RowIssue> Run()
    {
        for (std::size_t i = 0; i < plan_.moves.size(); ++i)
            Step(i);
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
        switch (m.kind) {
        case MoveKind::Direct:
            if (RowIssue issue = Attempt(m))
                Fail(m.row, issue);
            else
                state_[r] = Arrived;
            break;
        case MoveKind::ToTemporary:
            groupStart_ = i;
            groupFailedRow_ = -1;
            if (RowIssue issue = Attempt(m)) {
                Fail(m.row, issue);
                groupFailedRow_ = m.row;
            }
            break;
        case MoveKind::FromTemporary:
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
        const std::uint64_t fromHash = EntryTable::HashOf(m.from);
        const Slot source = Lookup(f, m.from, fromHash, false);
        if (source.kind == Slot::Absent)
            return {RowProblem::SourceMissing};
        if (source.kind == Slot::Folder)
            return {RowProblem::SourceIsFolder};
        // Another row has moved in where this row's file was: that file had gone.
        if (m.kind != MoveKind::FromTemporary && source.arrived && source.owner != m.row)
            return {RowProblem::SourceMissing};
        const std::uint64_t toHash = EntryTable::HashOf(m.to);
        // A temporary name is as long for the folder as any other (a case change through
        // one fails where names are very short).
        const long nameMax = snapshots_[static_cast<std::size_t>(f)]->nameMax;
        if (static_cast<long>(m.to.size()) > nameMax)
            return {RowProblem::NameTooLong, static_cast<int>(nameMax)};
        if (m.kind != MoveKind::ToTemporary) {
            const Slot target = Lookup(f, m.to, toHash, true);
            if (target.kind == Slot::Folder)
                return {RowProblem::TargetIsFolder};
            if (target.kind == Slot::File) {
                if (target.owner < 0 || target.owner == m.row)
                    return {RowProblem::TargetExists};
                if (target.arrived)
                    return {RowProblem::SameNewName, target.owner};
                return {RowProblem::TargetHeld, target.owner};
            }
        }
        overlay_.Put(f, m.from, fromHash, Slot{});
        overlay_.Put(f, m.to, toHash, Slot{Slot::File, m.row, m.kind != MoveKind::ToTemporary});
        return {};
    }

    void TakeBackGroup(std::size_t last)
    {
        const RenameMove& finish = plan_.moves[last];
        const int cause = groupFailedRow_ >= 0 ? groupFailedRow_ : finish.row;
        for (std::size_t j = last; j-- > groupStart_ + 1;) {
            const RenameMove& m = plan_.moves[j];
            const auto r = static_cast<std::size_t>(m.row);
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
        if (groupFailedRow_ < 0 && issue.problem != RowProblem::CycleUndone)
            groupFailedRow_ = row;
    }

    // What the name holds now; the owner of a listed file is looked up only when asked
    // (for a target), since only a conflict needs it.
    Slot Lookup(int f, std::string_view name, std::uint64_t hash, bool withOwner)
    {
        if (const Slot* s = overlay_.Find(f, name, hash))
            return *s;
        const FolderSnapshots::Folder& folder = *snapshots_[static_cast<std::size_t>(f)];
        const int kind = folder.entries.Find(name, hash);
        if (kind < 0)
            return {};
        if (kind == 1)
            return Slot{Slot::Folder, -1, false};
        return Slot{Slot::File, withOwner ? HolderOf(f, name) : -1, false};
    }

    void Put(int f, std::string_view name, Slot slot)
    {
        overlay_.Put(f, name, EntryTable::HashOf(name), slot);
    }

    // The row listed with this name, for names the batch has not touched yet. The map is
    // made when the first occupied target needs it.
    int HolderOf(int f, std::string_view name)
    {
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
    const std::vector<std::string>& names_;
    std::vector<int> fid_;
    std::vector<const FolderSnapshots::Folder*> snapshots_;
    Overlay overlay_{plan_.moves.size() * 2 + 16};
    bool holdersBuilt_ = false;
    std::unordered_map<Key, int, KeyHash> holders_;
    std::vector<RowIssue> issues_;
    std::vector<unsigned char> state_;
    std::size_t groupStart_ = 0;
    int groupFailedRow_ = -1;
};

}  // namespace

std::vector<RowIssue> PredictPlan(const RenamePlan& plan, const FolderColumn& folders,
                                  const std::vector<std::string>& names,
                                  FolderSnapshots& snapshots)
{
    return Simulation(plan, folders, names, snapshots).Run();
}

bool NothingConflicts(const FolderColumn& folders,
                      const std::vector<std::string>& names,
                      const std::vector<std::string>& targets, int planned,
                      FolderSnapshots& snapshots)
{
    planned = std::min<int>(planned, static_cast<int>(std::min(names.size(), targets.size())));
    if (planned <= 0)
        return true;
    const auto rows = static_cast<std::size_t>(planned);

    // The listing of each folder of the rows, by the folder's number.
    std::vector<const FolderSnapshots::Folder*> listing(folders.table().size(), nullptr);
    std::uint32_t lastId = UINT32_MAX;
    for (std::size_t i = 0; i < rows; ++i) {
        const std::uint32_t id = folders.IdOf(i);
        if (id == lastId)
            continue;
        lastId = id;
        const FolderSnapshots::Folder*& f = listing[id];
        if (!f) {
            f = &snapshots.Get(folders.table()[id]);
            if (f->state != FolderSnapshots::Folder::Listed)
                return false;
        }
    }

    // No two rows may want the same name in the same folder: the hash of each new name that
    // differs from the row's name, mixed with its folder's number, goes into one table
    // shared by the threads, as a 32-bit fingerprint in open addressing (the slot gives
    // further bits of the hash) put in place by compare-and-swap. The same fingerprint met
    // again is taken as a second row wanting the same name; rarely it is two names that
    // merely share it, and then the plan decides, so the shortcut never clears a conflict.
    // The table holds at most half as many fingerprints as slots, and goes back at the end,
    // so it costs no memory between previews.
    std::size_t capacity = 64;
    while (capacity < 2 * rows + 64)
        capacity <<= 1;
    const std::size_t mask = capacity - 1;
    LargeTable<std::uint32_t> wanted(capacity, 0);
    std::uint32_t* const table = wanted.data();
    const auto claim = [table, mask](std::uint64_t h) {
        const std::uint32_t print = static_cast<std::uint32_t>(h >> 32) | 1;
        for (std::size_t slot = h & mask;; slot = (slot + 1) & mask) {
            std::atomic_ref<std::uint32_t> cell(table[slot]);
            std::uint32_t held = cell.load(std::memory_order_relaxed);
            if (held == 0 && cell.compare_exchange_strong(held, print, std::memory_order_relaxed))
                return true;
            if (held == print)
                return false;
        }
    };
    const auto mixed = [](std::uint64_t hash, std::uint32_t id) {
        return hash ^ (std::uint64_t{id} * 0x9e3779b97f4a7c15ULL);
    };

    // One pass over the rows in pieces: every new name is valid, fits, is not listed and is
    // wanted by no other row; and a signature of the rows' sources, their names and the
    // listings they were found in, is taken piece by piece and then over the pieces in order.
    const unsigned pieces = RowRangePieces(rows);
    std::vector<std::uint64_t> pieceSignatures(pieces);
    std::atomic<bool> conflict{false};
    ForEachRowRange(rows, [&](std::size_t begin, std::size_t end, unsigned piece) {
        std::uint64_t signature = 0xcbf29ce484222325ULL;
        std::uint32_t lastFolder = UINT32_MAX;
        // The hash of each row's new name is taken, and its listing's filter and its slot in
        // the table fetched, a few rows before the row is checked.
        const bool clear = WithLookAhead(
            begin, end,
            [&](std::size_t i) {
                const std::uint64_t hash = EntryTable::HashOf(targets[i]);
                const std::uint32_t id = folders.IdOf(i);
                listing[id]->entries.Prefetch(hash);
                __builtin_prefetch(table + (mixed(hash, id) & mask), 1);
                return hash;
            },
            [&](std::size_t i, std::uint64_t hash) {
                if ((i & 4095) == 0 && conflict.load(std::memory_order_relaxed))
                    return false;
                const std::uint32_t id = folders.IdOf(i);
                const FolderSnapshots::Folder& folder = *listing[id];
                if (id != lastFolder) {
                    lastFolder = id;
                    signature = (signature ^ folder.generation ^ (std::uint64_t{id} << 40)) *
                                0x100000001b3ULL;
                }
                const std::string& from = names[i];
                signature = (signature ^ EntryTable::HashOf(from)) * 0x100000001b3ULL;
                const std::string& to = targets[i];
                if (to == from)
                    return true;
                if (NameIssue(to) || static_cast<long>(to.size()) > folder.nameMax ||
                    (folder.entries.MayHold(hash) && folder.entries.IndexOf(to, hash) >= 0) ||
                    !claim(mixed(hash, id))) {
                    conflict.store(true, std::memory_order_relaxed);
                    return false;
                }
                return true;
            });
        if (clear)
            pieceSignatures[piece] = signature;
    });
    if (conflict.load())
        return false;
    std::uint64_t signature = rows;
    for (const std::uint64_t s : pieceSignatures)
        signature = (signature ^ s) * 0x100000001b3ULL;

    // Every row's file is listed, is no folder and belongs to no other row.
    if (signature != snapshots.verifiedSources) {
        for (const auto* f : listing)
            if (f)
                f->claimed.assign(f->entries.size(), 0);
        ForEachRowRange(rows, [&](std::size_t begin, std::size_t end, unsigned) {
            for (std::size_t i = begin; i < end && !conflict.load(std::memory_order_relaxed); ++i) {
                const FolderSnapshots::Folder& folder = *listing[folders.IdOf(i)];
                const int source = folder.entries.IndexOf(names[i], EntryTable::HashOf(names[i]));
                // The same file in two rows: the second would find it gone.
                if (source < 0 || folder.entries.IsFolder(source) ||
                    std::atomic_ref<unsigned char>(folder.claimed[static_cast<std::size_t>(source)])
                        .exchange(1, std::memory_order_relaxed))
                    conflict.store(true, std::memory_order_relaxed);
            }
        });
        for (const auto* f : listing)
            if (f)
                std::vector<unsigned char>().swap(f->claimed);
        if (conflict.load())
            return false;
        snapshots.verifiedSources = signature;
    }
    return !conflict.load();
}

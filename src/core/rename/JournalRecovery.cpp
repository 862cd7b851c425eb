#include "rename/JournalRecovery.h"

#include <algorithm>
#include <cerrno>
#include <map>
#include <set>
#include <span>
#include <unordered_map>
#include <utility>

#include "platform/EntryStatus.h"
#include "platform/LargeTables.h"
#include "rename/FolderIdentities.h"
#include "rename/JournalObserver.h"
#include "rename/RenameExecutor.h"
#include "rename/RenamePlan.h"
#include "list/RowIssue.h"

namespace {

// One row of a journalled batch: its folder and the names it passes through, names[0] the
// old one and names.back() the new one, and moves[j] the index of the move from
// names[j] to names[j + 1].
struct RowPath {
    std::string folder;
    std::span<std::string> names;  // into the rows' RowNames, which outlive the row
    std::span<const std::size_t> moves;  // into the batch's JournalRows, which outlive the row
    FileIdentity identity;
    int position = -1;  // index into names of where the file is; -1 when it is under none
    // A temporary name outside `names` that holds the file (a move through a temporary
    // name of a recovery or an undo was cut short); empty when none does.
    std::string stray;
    RowIssue issue;  // why the row's last move failed
    // Why the row is left as it is without a move (its file was replaced, or the journal
    // cannot tell which file is the row's); null when it may move.
    const char* skip = nullptr;

    bool located() const { return position >= 0 || !stray.empty(); }
    const std::string& current() const
    {
        return position >= 0 ? names[static_cast<std::size_t>(position)] : stray;
    }
    std::string& current() { return position >= 0 ? names[static_cast<std::size_t>(position)] : stray; }
    int last() const { return static_cast<int>(names.size()) - 1; }
};

constexpr const char* kReplaced = "文件已被替换，跳过";
constexpr const char* kNoIdentity = "日志中没有这个文件的身份，跳过";

// The names of all rows, one after another in one block (a batch of many rows would
// otherwise allocate a small block for each row's names).
using RowNames = std::vector<std::string>;

// The rows of the batch whose moves could all be read (the others are named through the
// journal's damage), `rowMoves` its RowMoves(); their names go into `names`. The folders
// and names move out of the batch's moves, which keep their rows, records and identities.
std::vector<RowPath> RowPaths(JournalBatch& batch, const JournalRows& rowMoves, RowNames& names)
{
    std::vector<RowPath> rows;
    ReserveLarge(rows, rowMoves.size());
    // Each row's names are one more than its moves; the block is never reallocated once
    // the rows point into it.
    ReserveLarge(names, batch.moves.size() + rowMoves.size());
    for (const auto& moves : rowMoves) {
        if (batch.RowUnreadable(moves))
            continue;
        RowPath row;
        row.folder = std::move(batch.moves[moves.front()].folder);
        row.identity = batch.identities[moves.front()];
        row.moves = moves;
        const std::size_t first = names.size();
        names.push_back(std::move(batch.moves[moves.front()].from));
        for (std::size_t m : moves)
            names.push_back(std::move(batch.moves[m].to));
        row.names = std::span<std::string>(names.data() + first, moves.size() + 1);
        rows.push_back(std::move(row));
    }
    return rows;
}

bool Holds(const EntryStatus& st, const FileIdentity& identity)
{
    return st.device == identity.device && st.inode == identity.inode;
}

// The files under temporary names (as the batches make them) of each folder, listed once
// per folder when the first row of the folder needs them.
class TemporaryNames {
public:
    // The temporary name in `folder` that holds the file, or "".
    std::string Holding(const std::string& folder, const FileIdentity& identity)
    {
        const auto [it, added] = folders_.try_emplace(folder);
        if (added)
            List(folder, it->second);
        for (const auto& [status, name] : it->second)
            if (Holds(status, identity))
                return name;
        return {};
    }

private:
    static void List(const std::string& folder, std::vector<std::pair<EntryStatus, std::string>>& out)
    {
        static const std::string prefix = ".tq-move-";
        std::vector<std::string> names;
        FolderListingInfo info;
        ListFolderEntries(
            folder,
            [&](std::string_view name, bool isFolder, bool) {
                if (!isFolder && name.substr(0, prefix.size()) == prefix)
                    names.emplace_back(name);
            },
            info);
        for (auto& name : names) {
            const EntryStatus st = StatusOfEntry(folder + name);
            if (st.exists)
                out.emplace_back(st, std::move(name));
        }
    }

    std::unordered_map<std::string, std::vector<std::pair<EntryStatus, std::string>>> folders_;
};

// What the whole batch says about names and files, for deciding whether a second name of
// a row's file is a link the batch made.
struct BatchNames {
    std::set<std::string> sources;  // folder + old name of every row
    std::map<std::pair<std::uint64_t, std::uint64_t>, int> rowsOfIdentity;

    explicit BatchNames(const std::vector<RowPath>& rows)
    {
        for (const auto& row : rows) {
            sources.insert(row.folder + row.names.front());
            ++rowsOfIdentity[{row.identity.device, row.identity.inode}];
        }
    }
    // Whether the journal proves that `name` of the row is a link the batch itself made
    // (a link-and-unlink move cut between its two steps): it is one of the row's targets,
    // no row of the batch started from it, and no other row's file is this inode (two
    // rows with one inode are two names the file had before the batch).
    bool MadeByBatch(const RowPath& row, const std::string& name) const
    {
        return !sources.count(row.folder + name) &&
               rowsOfIdentity.at({row.identity.device, row.identity.inode}) == 1;
    }
};

// Where the row's file is now, found by identity only: the names that hold the recorded
// inode. A name that holds another file is not the row's file, whatever the records say:
// the row is then skipped (its file was replaced). Two names of the inode at once, one
// move apart, are a link-and-unlink fallback cut between its two steps when the journal
// proves the later one was made by the batch: that name is dropped, which undoes the half
// move; otherwise both are kept and the records decide (as on a file system that ignores
// case, where two names may be one entry). A row without a recorded identity is never
// moved.
void Locate(RowPath& row, const std::vector<char>& done, const BatchNames& names,
            TemporaryNames& temporaries, RenameCalls& calls)
{
    int recorded = 0;
    while (recorded < static_cast<int>(row.moves.size()) && done[row.moves[recorded]])
        ++recorded;

    bool anyName = false;       // some name of the row exists
    bool recordedName = false;  // the name the records say the file has exists
    std::vector<int> holders;
    std::uint64_t links = 0;
    for (std::size_t j = 0; j < row.names.size(); ++j) {
        const EntryStatus st = StatusOfEntry(row.folder + row.names[j]);
        if (!st.exists)
            continue;
        anyName = true;
        recordedName = recordedName || static_cast<int>(j) == recorded;
        if (row.identity.inode != 0 && Holds(st, row.identity)) {
            holders.push_back(static_cast<int>(j));
            links = st.links;
        }
    }
    if (row.identity.device == 0 && row.identity.inode == 0) {
        row.position = -1;
        if (anyName)
            row.skip = kNoIdentity;
        return;
    }
    if (holders.empty()) {
        // Killed right after stepping aside under a temporary name other than the planned
        // one (that one was taken), or under a temporary name of a recovery or an undo
        // cut short, before the journal heard of it: the file is under a temporary name
        // the journal does not know, found by its identity.
        const std::string found = temporaries.Holding(row.folder, row.identity);
        if (!found.empty() && row.names.size() > 2) {
            row.names[1] = found;
            row.position = 1;
            return;
        }
        if (!found.empty()) {
            row.position = -1;
            row.stray = found;
            return;
        }
        // Another file under the name the records give: the row's file was replaced.
        // Without one there, the file is missing (another row's file may hold one of this
        // row's other names).
        row.position = -1;
        if (recordedName)
            row.skip = kReplaced;
        return;
    }
    if (holders.size() == 1) {
        row.position = holders.front();
        return;
    }
    if (holders.size() == 2 && holders[1] == holders[0] + 1 && links >= 2) {
        // A move recorded as done finished its unlink: then the second name is not its.
        const std::string& later = row.names[static_cast<std::size_t>(holders[1])];
        if (!done[row.moves[static_cast<std::size_t>(holders[0])]] && names.MadeByBatch(row, later) &&
            UnlinkEntry(row.folder, later, calls)) {
            row.position = holders[0];
            return;
        }
    }
    bool recordedHolds = false;
    for (int h : holders)
        recordedHolds = recordedHolds || h == recorded;
    row.position = recordedHolds ? recorded : holders.back();
}

// A row of a recovery's or an undo's plan: the file of rows[row] moves from where it is
// to names[target].
struct Want {
    std::size_t row;
    int target;
};

// Rows as a list for a plan: their folders, current and wanted names (recovery's from its
// wants, RowsOf; the undo's straight from the batch's moves).
struct WantRows {
    FolderColumn folders;
    std::vector<std::string> names;
    std::vector<std::string> targets;
};

WantRows RowsOf(const std::vector<RowPath>& rows, const std::vector<Want>& wants)
{
    WantRows out;
    out.folders.reserve(wants.size());
    ReserveLarge(out.names, wants.size());
    ReserveLarge(out.targets, wants.size());
    for (const Want& w : wants) {
        const RowPath& row = rows[w.row];
        out.folders.push_back(row.folder);
        out.names.push_back(row.current());
        out.targets.push_back(row.names[static_cast<std::size_t>(w.target)]);
    }
    return out;
}

// The plan of such a list: ordered, so that chains, swaps and cycles among the rows resolve
// (a cycle through a temporary name, a change of letter case too), as a rename batch's do.
RenamePlan PlanWants(const WantRows& list, bool reverse)
{
    return PlanRename(list.folders, list.names, list.targets, static_cast<int>(list.names.size()),
                      PlanOptions{true, reverse});
}

// Where the executed plan left each row's file.
void Apply(std::vector<RowPath>& rows, const std::vector<Want>& wants, const BatchOutcome& out)
{
    for (std::size_t i = 0; i < wants.size(); ++i) {
        RowPath& row = rows[wants[i].row];
        switch (out.rows[i]) {
        case RowOutcome::Renamed:
        case RowOutcome::Unchanged:
            row.position = wants[i].target;
            row.stray.clear();
            break;
        case RowOutcome::Failed: row.issue = out.issues[i]; break;
        case RowOutcome::LeftUnderTemporary: row.issue = out.issues[i]; break;
        case RowOutcome::Untouched:
        case RowOutcome::NotReached: break;
        }
    }
    for (const auto& [i, temporary] : out.stranded) {
        RowPath& row = rows[wants[static_cast<std::size_t>(i)].row];
        row.position = -1;
        row.stray = temporary;
    }
}

// Keeps the records of an interrupted batch's journal in line with the files while its
// recovery runs: whenever a row's file arrives under one of the row's names, every move of
// the row before that name is recorded done and every move after it reversed. A file under
// a temporary name of the recovery's own is not recorded (a recovery after a crash finds
// it by its identity).
class RecordKeeper : public RenameObserver {
public:
    RecordKeeper(JournalWriter& writer, const std::vector<RowPath>& rows,
                 const std::vector<Want>& wants, std::vector<char>& recorded)
        : writer_(writer), rows_(rows), wants_(wants), recorded_(recorded)
    {
        for (const Want& w : wants)
            start_.push_back(rows[w.row].position);
    }

    void MoveDone(std::size_t, const RenameMove& move, int error) override
    {
        if (error == 0 && !move.temporary())
            Align(static_cast<std::size_t>(move.row), wants_[static_cast<std::size_t>(move.row)].target);
    }
    void MoveTakenBack(std::size_t, const RenameMove& back, int error) override
    {
        const auto i = static_cast<std::size_t>(back.row);
        if (error == 0 && start_[i] >= 0 && back.to == rows_[wants_[i].row].current())
            Align(i, start_[i]);
    }

    // Records that the row's file is under names[position].
    void Align(std::size_t want, int position)
    {
        const RowPath& row = rows_[wants_[want].row];
        for (std::size_t j = 0; j < row.moves.size(); ++j) {
            const std::size_t m = row.moves[j];
            const char done = static_cast<int>(j) < position ? 1 : 0;
            if (recorded_[m] == done)
                continue;
            if (done)
                writer_.Done(m);
            else
                writer_.Reversed(m);
            recorded_[m] = done;
        }
    }

private:
    JournalWriter& writer_;
    const std::vector<RowPath>& rows_;
    const std::vector<Want>& wants_;
    std::vector<char>& recorded_;
    std::vector<int> start_;  // each want's position before the plan
};

// Runs the wants as one plan through the executor, the journal's records kept in line.
void RunWants(std::vector<RowPath>& rows, const std::vector<Want>& wants, bool reverse,
              RenameCalls& calls, JournalWriter& writer, std::vector<char>& recorded)
{
    if (wants.empty())
        return;
    const WantRows list = RowsOf(rows, wants);
    RenamePlan plan = PlanWants(list, reverse);
    RecordKeeper keeper(writer, rows, wants, recorded);
    const BatchOutcome out = ExecutePlan(plan, list.folders, list.names, calls, {}, &keeper);
    Apply(rows, wants, out);
}

// The journal's damaged lines, each named among the problems.
void NameDamage(const JournalBatch& batch, JournalOutcome& out)
{
    for (auto& line : DamageLines(batch))
        out.problems.push_back(std::move(line));
    out.damaged = static_cast<int>(batch.damage.size());
}

// "<folder><old name> → <new name>：<reason>", a row that recovery or an undo left where it was.
std::string Problem(std::string_view folder, std::string_view oldName, std::string_view newName,
                    std::string_view reason)
{
    std::string text(folder);
    text.append(oldName).append(" → ").append(newName).append("：").append(reason);
    return text;
}

std::string Problem(const RowPath& row, const std::string& reason)
{
    return Problem(row.folder, row.names.front(), row.names.back(), reason);
}

// Why a row's file is under `temporary`: its move could get it neither name back.
std::string UnderTemporary(const std::string& temporary)
{
    return "（文件仍在临时名称 " + temporary + " 下）";
}

// Where each row's file was before anything moved: its position among the row's names,
// and the temporary name of a file found under none of them. The names themselves are the
// rows' own (a row's names do not change once its file is located).
struct Before {
    std::vector<int> positions;
    std::unordered_map<std::size_t, std::string> strays;

    explicit Before(const std::vector<RowPath>& rows)
    {
        positions.reserve(rows.size());
        for (std::size_t r = 0; r < rows.size(); ++r) {
            positions.push_back(rows[r].position);
            if (rows[r].position < 0 && !rows[r].stray.empty())
                strays.emplace(r, rows[r].stray);
        }
    }

    // The row's name before anything moved; null when its file was under none.
    std::string* NameOf(std::vector<RowPath>& rows, std::size_t r)
    {
        if (positions[r] >= 0)
            return &rows[r].names[static_cast<std::size_t>(positions[r])];
        const auto found = strays.find(r);
        return found == strays.end() ? nullptr : &found->second;
    }
};

// Sums up the rows after a run that wanted every file at its new name or at its old one.
// The changes take the rows' folders and names over: after it only the rows' positions
// and name counts are left to read.
void Tally(std::vector<RowPath>& rows, Before& before, bool wantNew, JournalOutcome& out)
{
    out.changes.reserve(out.changes.size() + rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        auto& row = rows[r];
        const int last = row.last();
        const int wanted = wantNew ? last : 0;
        ++out.rows;
        if (row.skip) {
            ++out.skipped;
            out.problems.push_back(Problem(row, row.skip));
            continue;
        }
        if (!row.located()) {
            ++out.missing;
            out.problems.push_back(Problem(row, "文件不存在"));
            continue;
        }
        if (row.position != wanted) {
            ++out.failed;
            std::string reason = row.issue ? FailureText(row.issue) : "未能更名";
            if (row.position != 0 && row.position != last)
                reason += UnderTemporary(row.current());
            out.problems.push_back(Problem(row, reason));
        } else if (before.positions[r] == wanted) {
            ++out.already;
        } else {
            ++out.moved;
        }
        std::string* was = before.NameOf(rows, r);
        if (!was || *was == row.current())
            continue;
        // Distinct strings: the name before and the name now are different elements (or the
        // one before is a temporary name kept apart).
        std::string from = std::move(*was);
        out.changes.push_back({0, std::move(row.folder), std::move(from), std::move(row.current())});
    }
}

}  // namespace

JournalOutcome RecoverBatch(const JournalBatch& found, RecoveryChoice choice, bool& ok,
                            RenameCalls& calls)
{
    JournalOutcome out;
    JournalWriter writer({});
    // What the journal says once no other process can add to it is what is acted on: the
    // batch may have been finished (by its own process or another recovery) since it was
    // found.
    JournalBatch batch;
    ok = writer.Resume(found, batch);
    if (!ok)
        return out;
    if (batch.complete) {
        ok = false;
        out.completeBefore = true;
        return out;
    }
    NameDamage(batch, out);
    if (!writer.active())
        return out;  // not even its first lines could be read: left as it is
    if (!batch.begun)
        writer.BeginRecords();

    const JournalRows rowMoves = batch.RowMoves();
    RowNames rowNames;
    auto rows = RowPaths(batch, rowMoves, rowNames);
    const BatchNames names(rows);
    TemporaryNames temporaries;
    std::vector<char> recorded = batch.done;
    for (auto& row : rows) {
        Locate(row, batch.done, names, temporaries, calls);
        if (row.skip || !row.stray.empty())
            continue;  // nothing known of its file, or under a name the journal does not know
        // Bring the records in line with the disk: a lost record, or a missing file.
        for (std::size_t j = 0; j < row.moves.size(); ++j) {
            const std::size_t m = row.moves[j];
            const char isDone = row.position > static_cast<int>(j) ? 1 : 0;
            if (isDone && !recorded[m])
                writer.Done(m);
            else if (!isDone && recorded[m])
                writer.Reversed(m);
            recorded[m] = isDone;
        }
    }
    Before before(rows);

    // Every row to the end asked for, as one plan; then a row that could not get there and
    // is left under a temporary name goes back to the name it had at the other end, so
    // that no file stays under a temporary name.
    const bool finish = choice == RecoveryChoice::Finish;
    std::vector<Want> wants;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const RowPath& row = rows[r];
        const int target = finish ? row.last() : 0;
        if (!row.skip && row.located() && row.position != target)
            wants.push_back({r, target});
    }
    RunWants(rows, wants, !finish, calls, writer, recorded);
    std::vector<Want> back;
    for (const Want& w : wants) {
        const RowPath& row = rows[w.row];
        if (row.position != 0 && row.position != row.last())
            back.push_back({w.row, finish ? 0 : row.last()});
    }
    RunWants(rows, back, finish, calls, writer, recorded);

    Tally(rows, before, finish, out);
    // The end record carries the rows that now hold their new names, for the history.
    const auto renamed = std::count_if(rows.begin(), rows.end(), [](const RowPath& row) {
        return row.position >= 0 && row.position == row.last();
    });
    writer.Finish(static_cast<int>(renamed));
    return out;
}

JournalOutcome UndoJournalledBatch(const std::string& journalFolder, JournalBatch batch,
                                   RenameCalls& calls, std::unique_ptr<IdentityListingAhead> ahead)
{
    JournalOutcome out;
    NameDamage(batch, out);
    // The batch's first folder is listed on another thread while its rows are gathered
    // (from before its journal was read, when the caller began it); the lookup takes that
    // listing over when the rows in it are many.
    if (!ahead && batch.moves.size() >= IdentityLookup::kListAtRows) {
        ListingSize expected{batch.moves.size(), 0};
        for (const JournalMove& m : batch.moves)
            expected.nameBytes += m.from.size();
        ahead = IdentityListingAhead::Start(batch.moves.front().folder, {}, expected);
    }

    // The rows the batch renamed, as the undo's list: each file from the name the batch
    // gave it back to the name it had. The names are taken over from the batch's moves; a
    // row that went through a temporary name needs none of the names between. Nothing of a
    // row is kept beside the list, since a batch of many rows is many megabytes of it,
    // each copy fresh memory to fault in.
    WantRows list;
    std::vector<FileIdentity> identities;
    {
        const JournalRows rowMoves = batch.RowMoves();
        list.folders.reserve(rowMoves.size());
        ReserveLarge(list.names, rowMoves.size());
        ReserveLarge(list.targets, rowMoves.size());
        ReserveLarge(identities, rowMoves.size());
        for (const auto& moves : rowMoves) {
            if (batch.RowUnreadable(moves) || !batch.RowDone(moves))
                continue;
            JournalMove& first = batch.moves[moves.front()];
            JournalMove& last = batch.moves[moves.back()];
            if (first.from == last.to)
                continue;
            list.folders.push_back(first.folder);
            list.names.push_back(std::move(last.to));
            list.targets.push_back(std::move(first.from));
            identities.push_back(batch.identities[moves.front()]);
        }
    }
    // The batch's moves are read: their vector, megabytes of memory already in use, holds
    // the undo's changes instead of fresh memory.
    out.changes = std::move(batch.moves);
    out.changes.clear();

    // The plan is made for every row while the folder is still being listed, from the last
    // row, which puts chains and exchanged names back in the reverse of their order
    // (through a temporary name where names go round). The lookup below then only confirms
    // that each file is the one the batch renamed, under the name it gave; a row whose file
    // is not leaves the undo, and the plan is made again without it.
    RenamePlan plan = PlanWants(list, true);
    std::vector<std::size_t> rowsInFolder(list.folders.table().size(), 0);
    for (std::size_t i = 0; i < list.folders.size(); ++i)
        ++rowsInFolder[list.folders.IdOf(i)];
    IdentityLookup own;
    IdentityLookup& lookup = ahead ? ahead->Take() : own;
    std::uint32_t lookupFolder = UINT32_MAX;
    std::vector<char> leaves(list.names.size(), 0);
    bool anyLeaves = false;
    for (std::size_t i = 0; i < list.names.size(); ++i) {
        if (list.folders.IdOf(i) != lookupFolder) {
            lookupFolder = list.folders.IdOf(i);
            lookup.Use(list.folders[i], {}, rowsInFolder[lookupFolder], list.names[i]);
        }
        const FileIdentity now = lookup.Get(list.names[i]);
        const char* skip = nullptr;
        if (!now.known())
            skip = "文件名已改变，跳过";
        else if (!identities[i].known())
            skip = kNoIdentity;
        else if (now != identities[i])
            skip = kReplaced;
        if (skip) {
            ++out.rows;
            ++out.skipped;
            out.problems.push_back(list.folders[i] + list.names[i] + "：" + skip);
            leaves[i] = 1;
            anyLeaves = true;
        }
    }
    if (anyLeaves) {
        std::size_t kept = 0;
        for (std::size_t i = 0; i < leaves.size(); ++i) {
            if (leaves[i])
                continue;
            if (kept != i) {
                list.names[kept] = std::move(list.names[i]);
                list.targets[kept] = std::move(list.targets[i]);
                identities[kept] = identities[i];
            }
            ++kept;
        }
        list.names.resize(kept);
        list.targets.resize(kept);
        identities.resize(kept);
        list.folders.Compact(leaves);
        plan = PlanWants(list, true);
    }

    // The undo is a batch of its own, and it never runs without its own journal.
    JournalObserver journal(journalFolder, JournalKind::Undo, batch.id);
    // Each file was just found under its name with the identity the batch recorded: the
    // undo's journal records that one without looking again.
    journal.KnowIdentities(std::move(identities));
    if (!plan.moves.empty()) {
        if (journalFolder.empty() || !journal.Begin(plan)) {
            out.journalError = journal.error() != 0 ? journal.error() : ENOENT;
            return out;
        }
        out.journalId = journal.journalId();
    }
    const BatchOutcome outcome = ExecutePlan(plan, list.folders, list.names, calls, {}, &journal);

    // Each row back at its old name, or why not. A row's file left under a temporary name
    // (it could get neither name back) is named with it, and its move to there is a change.
    std::unordered_map<std::size_t, std::string> strays;
    for (const auto& [row, temporary] : outcome.stranded)
        strays.emplace(static_cast<std::size_t>(row), temporary);
    out.changes.reserve(list.names.size());
    for (std::size_t i = 0; i < list.names.size(); ++i) {
        ++out.rows;
        const RowOutcome result = outcome.rows[i];
        const auto stray = strays.find(i);
        if (stray == strays.end() && (result == RowOutcome::Renamed || result == RowOutcome::Unchanged)) {
            ++out.moved;
            out.changes.push_back({0, list.folders[i], std::move(list.names[i]), std::move(list.targets[i])});
            continue;
        }
        ++out.failed;
        const bool hasIssue = result == RowOutcome::Failed || result == RowOutcome::LeftUnderTemporary;
        const RowIssue issue = hasIssue ? outcome.issues[i] : RowIssue{};
        std::string reason = issue ? FailureText(issue) : "未能更名";
        if (stray != strays.end())
            reason += UnderTemporary(stray->second);
        out.problems.push_back(Problem(list.folders[i], list.targets[i], list.names[i], reason));
        if (stray != strays.end())
            out.changes.push_back({0, list.folders[i], std::move(list.names[i]), stray->second});
    }
    return out;
}

#include "rename/JournalRecovery.h"

#include "list/RowIssue.h"

#include <algorithm>
#include <cerrno>
#include <map>
#include <set>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One row of a journalled batch: its folder and the names it passes through, names[0] the
// old one and names.back() the new one, and moves[j] the index of the move from
// names[j] to names[j + 1].
struct RowPath {
    std::string folder;
    std::vector<std::string> names;
    std::vector<std::size_t> moves;
    FileIdentity identity;
    int position = -1;  // index into names of where the file is; -1 when it is nowhere
    int error = 0;      // the first failed move's error
    // Why the row is left as it is without a move (its file was replaced, or the journal
    // cannot tell which file is the row's); empty when it may move.
    std::string skip;
};

constexpr const char* kReplaced = "文件已被替换，跳过";
constexpr const char* kNoIdentity = "日志中没有这个文件的身份，跳过";

// The rows of the batch whose moves could all be read (the others are named through the
// journal's damage).
std::vector<RowPath> RowPaths(const JournalBatch& batch)
{
    std::vector<RowPath> rows;
    for (const auto& moves : batch.RowMoves()) {
        if (batch.RowUnreadable(moves))
            continue;
        RowPath row;
        row.folder = batch.moves[moves.front()].folder;
        row.identity = batch.identities[moves.front()];
        row.names.push_back(batch.moves[moves.front()].from);
        for (std::size_t m : moves) {
            row.names.push_back(batch.moves[m].to);
            row.moves.push_back(m);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

bool Stat(const std::string& path, struct stat& st)
{
    return lstat(path.c_str(), &st) == 0;
}

// The temporary name in `folder` (as the batch makes them) that holds the file, or "".
std::string FindTemporaryHolding(const std::string& folder, const FileIdentity& identity)
{
    static const std::string prefix = ".tq-move-";
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return {};
    std::string found;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        struct stat st;
        if (name.compare(0, prefix.size(), prefix) == 0 && Stat(folder + name, st) &&
            static_cast<std::uint64_t>(st.st_dev) == identity.device &&
            static_cast<std::uint64_t>(st.st_ino) == identity.inode) {
            found = name;
            break;
        }
    }
    closedir(dir);
    return found;
}

bool Holds(const struct stat& st, const FileIdentity& identity)
{
    return static_cast<std::uint64_t>(st.st_dev) == identity.device &&
           static_cast<std::uint64_t>(st.st_ino) == identity.inode;
}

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

bool UnlinkIn(const std::string& folder, const std::string& name, RenameCalls& calls)
{
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool removed = calls.Unlink(fd, name.c_str()) == 0;
    close(fd);
    return removed;
}

// Where the row's file is now, found by identity only: the names that hold the recorded
// inode. A name that holds another file is not the row's file, whatever the records say:
// the row is then skipped (its file was replaced). Two names of the inode at once, one
// move apart, are a link-and-unlink fallback cut between its two steps when the journal
// proves the later one was made by the batch: that name is dropped, which undoes the half
// move; otherwise both are kept and the records decide (as on a file system that ignores
// case, where two names may be one entry). A row without a recorded identity is never
// moved.
void Locate(RowPath& row, const std::vector<char>& done, const BatchNames& names, RenameCalls& calls)
{
    int recorded = 0;
    while (recorded < static_cast<int>(row.moves.size()) && done[row.moves[recorded]])
        ++recorded;

    bool anyName = false;       // some name of the row exists
    bool recordedName = false;  // the name the records say the file has exists
    std::vector<int> holders;
    nlink_t links = 0;
    for (std::size_t j = 0; j < row.names.size(); ++j) {
        struct stat st;
        if (!Stat(row.folder + row.names[j], st))
            continue;
        anyName = true;
        recordedName = recordedName || static_cast<int>(j) == recorded;
        if (row.identity.inode != 0 && Holds(st, row.identity)) {
            holders.push_back(static_cast<int>(j));
            links = st.st_nlink;
        }
    }
    if (row.identity.device == 0 && row.identity.inode == 0) {
        row.position = -1;
        if (anyName)
            row.skip = kNoIdentity;
        return;
    }
    if (holders.empty() && row.names.size() > 2) {
        // Killed right after stepping aside under a temporary name other than the planned
        // one (that one was taken), before the journal heard of it: the file is under a
        // temporary name the journal does not know, found by its identity.
        const std::string found = FindTemporaryHolding(row.folder, row.identity);
        if (!found.empty()) {
            row.names[1] = found;
            row.position = 1;
            return;
        }
    }
    if (holders.empty()) {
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
            UnlinkIn(row.folder, later, calls)) {
            row.position = holders[0];
            return;
        }
    }
    bool recordedHolds = false;
    for (int h : holders)
        recordedHolds = recordedHolds || h == recorded;
    row.position = recordedHolds ? recorded : holders.back();
}

// Steps the row's file one name forward (+1) or back (-1), recording the move.
bool Step(RowPath& row, int direction, FolderRenamer& renamer, JournalWriter& writer,
          bool forwardIsDone)
{
    const auto from = static_cast<std::size_t>(row.position);
    const auto to = static_cast<std::size_t>(row.position + direction);
    const int err = renamer.Rename(row.folder, row.names[from], row.names[to]);
    if (err != 0) {
        if (row.error == 0)
            row.error = err;
        return false;
    }
    const std::size_t move = row.moves[direction > 0 ? from : to];
    if ((direction > 0) == forwardIsDone)
        writer.Done(move);
    else
        writer.Reversed(move);
    row.position += direction;
    return true;
}

// Brings a row that stopped between its two ends back to `target` (0 or the last name).
void Settle(RowPath& row, int target, FolderRenamer& renamer, JournalWriter& writer,
            bool forwardIsDone)
{
    const int direction = target > row.position ? 1 : -1;
    while (row.position != target && Step(row, direction, renamer, writer, forwardIsDone)) {
    }
}

// The journal's damaged lines, each named among the problems.
void NameDamage(const JournalBatch& batch, JournalOutcome& out)
{
    for (auto& line : DamageLines(batch))
        out.problems.push_back(std::move(line));
    out.damaged = static_cast<int>(batch.damage.size());
}

std::string Problem(const RowPath& row, const std::string& reason)
{
    return row.folder + row.names.front() + " → " + row.names.back() + "：" + reason;
}

// Sums up the rows after a run that wanted every file at index `wanted` (0 or last).
void Tally(std::vector<RowPath>& rows, const std::vector<int>& before, bool wantNew,
           JournalOutcome& out)
{
    for (std::size_t r = 0; r < rows.size(); ++r) {
        auto& row = rows[r];
        const int last = static_cast<int>(row.names.size()) - 1;
        const int wanted = wantNew ? last : 0;
        ++out.rows;
        if (!row.skip.empty()) {
            ++out.skipped;
            out.problems.push_back(Problem(row, row.skip));
            continue;
        }
        if (row.position < 0) {
            ++out.missing;
            out.problems.push_back(Problem(row, "文件不存在"));
            continue;
        }
        if (row.position != wanted) {
            ++out.failed;
            std::string reason = row.error ? FailureText(IssueOfError(row.error)) : "未能更名";
            if (row.position != 0 && row.position != last)
                reason += "（文件仍在临时名称 " + row.names[static_cast<std::size_t>(row.position)] + " 下）";
            out.problems.push_back(Problem(row, reason));
        } else if (before[r] == wanted) {
            ++out.already;
        } else {
            ++out.moved;
        }
        if (before[r] >= 0 && before[r] != row.position)
            out.changes.push_back({0, row.folder, row.names[static_cast<std::size_t>(before[r])],
                                   row.names[static_cast<std::size_t>(row.position)]});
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

    auto rows = RowPaths(batch);
    const BatchNames names(rows);
    std::vector<int> before;
    // Index of each move's row and its place in that row.
    // Moves of rows that could not be read have none.
    constexpr auto kNoRow = static_cast<std::size_t>(-1);
    std::vector<std::pair<std::size_t, std::size_t>> where(batch.moves.size(), {kNoRow, 0});
    for (std::size_t r = 0; r < rows.size(); ++r) {
        auto& row = rows[r];
        Locate(row, batch.done, names, calls);
        before.push_back(row.position);
        for (std::size_t j = 0; j < row.moves.size(); ++j) {
            where[row.moves[j]] = {r, j};
            if (!row.skip.empty())
                continue;  // nothing known of its file: its records stay as they are
            // Bring the records in line with the disk: a lost record, or a missing file.
            const bool isDone = row.position > static_cast<int>(j);
            if (isDone && !batch.done[row.moves[j]])
                writer.Done(row.moves[j]);
            else if (!isDone && batch.done[row.moves[j]])
                writer.Reversed(row.moves[j]);
        }
    }

    FolderRenamer renamer(calls);
    if (choice == RecoveryChoice::Finish) {
        for (std::size_t m = 0; m < batch.moves.size(); ++m) {
            if (where[m].first == kNoRow)
                continue;
            auto& row = rows[where[m].first];
            if (row.position == static_cast<int>(where[m].second) && row.error == 0)
                Step(row, +1, renamer, writer, true);
        }
        for (auto& row : rows)
            if (row.error != 0 && row.position > 0)
                Settle(row, 0, renamer, writer, true);
    } else {
        for (std::size_t m = batch.moves.size(); m-- > 0;) {
            if (where[m].first == kNoRow)
                continue;
            auto& row = rows[where[m].first];
            if (row.position == static_cast<int>(where[m].second) + 1 && row.error == 0)
                Step(row, -1, renamer, writer, true);
        }
        for (auto& row : rows) {
            const int last = static_cast<int>(row.names.size()) - 1;
            if (row.error != 0 && row.position >= 0 && row.position < last)
                Settle(row, last, renamer, writer, true);
        }
    }
    renamer.SyncRenamedFolders();
    Tally(rows, before, choice == RecoveryChoice::Finish, out);
    // The end record carries the rows that now hold their new names, for the history.
    const auto renamed = std::count_if(rows.begin(), rows.end(), [](const RowPath& row) {
        return row.position >= 0 && row.position == static_cast<int>(row.names.size()) - 1;
    });
    writer.Finish(static_cast<int>(renamed));
    return out;
}

JournalOutcome UndoJournalledBatch(const std::string& journalFolder, const JournalBatch& batch,
                                   RenameCalls& calls)
{
    JournalOutcome out;
    NameDamage(batch, out);
    auto all = RowPaths(batch);
    // The rows the batch renamed whose file, the very one it renamed, still carries the
    // name it gave.
    std::vector<RowPath> rows;
    std::vector<int> rowOfMove(batch.moves.size(), -1);
    for (auto& row : all) {
        if (!batch.RowDone(row.moves) || row.names.front() == row.names.back())
            continue;
        struct stat st;
        const char* skip = nullptr;
        if (!Stat(row.folder + row.names.back(), st))
            skip = "文件名已改变，跳过";
        else if (row.identity.device == 0 && row.identity.inode == 0)
            skip = kNoIdentity;
        else if (!Holds(st, row.identity))
            skip = kReplaced;
        if (skip) {
            ++out.rows;
            ++out.skipped;
            out.problems.push_back(row.folder + row.names.back() + "：" + skip);
            continue;
        }
        row.position = static_cast<int>(row.names.size()) - 1;
        for (std::size_t m : row.moves)
            rowOfMove[m] = static_cast<int>(rows.size());
        rows.push_back(std::move(row));
    }

    // The undo's own moves: the batch's moves of those rows, last first, each reversed.
    std::vector<JournalMove> moves;
    std::vector<std::size_t> original;
    for (std::size_t m = batch.moves.size(); m-- > 0;) {
        if (rowOfMove[m] < 0)
            continue;
        const auto& move = batch.moves[m];
        moves.push_back({move.row, move.folder, move.to, move.from});
        original.push_back(m);
    }
    // An undo is a batch like any other: it never runs without its own journal.
    JournalWriter writer(journalFolder);
    if (!moves.empty()) {
        if (!writer.Begin(JournalKind::Undo, moves, batch.id)) {
            out.journalError = writer.error() != 0 ? writer.error() : ENOENT;
            return out;
        }
        out.journalId = writer.id();
    }

    // The undo journal numbers its moves in its own order; Step records by row.moves,
    // so those are renumbered to the undo's indices. The table from the batch's index to
    // the undo's is complete before any row changes: renumbering in place would let a
    // row's new index be taken for one of its old ones.
    std::vector<std::size_t> undoIndex(batch.moves.size());
    for (std::size_t u = 0; u < original.size(); ++u)
        undoIndex[original[u]] = u;
    for (auto& row : rows)
        for (auto& m : row.moves)
            m = undoIndex[m];
    std::vector<int> before;
    for (const auto& row : rows)
        before.push_back(row.position);

    FolderRenamer renamer(calls);
    for (std::size_t u = 0; u < original.size(); ++u) {
        auto& row = rows[static_cast<std::size_t>(rowOfMove[original[u]])];
        std::size_t j = 0;
        while (row.moves[j] != u)
            ++j;
        if (row.position == static_cast<int>(j) + 1 && row.error == 0) {
            if (!Step(row, -1, renamer, writer, false))
                writer.Failed(u);
        }
    }
    for (auto& row : rows) {
        const int last = static_cast<int>(row.names.size()) - 1;
        if (row.error != 0 && row.position > 0 && row.position < last)
            Settle(row, last, renamer, writer, false);
    }
    renamer.SyncRenamedFolders();
    Tally(rows, before, false, out);
    writer.Finish(out.moved);
    return out;
}

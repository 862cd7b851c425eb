// The rename plan three ways on a file system kept in memory: the bytes give rows (current
// name, new name, folder), files that are missing, files and folders outside the list
// (targets that are taken, temporary names that are taken) and the options (ordered, rows
// from the last, rows held back, a case-insensitive file system, the longest name). The
// plan is predicted against a listing of the fake folders (PredictPlan) and run on them
// (ExecutePlan through RenameCalls that move names in memory); then the renamed rows are
// undone through the plan the window's undo makes (PlanUndo) and the same executor.
//
// Checked: every row's predicted issue is the executor's outcome; no file is lost,
// duplicated or left under a temporary name; a renamed row's file is under its new name and
// a failed row's under its old one; the undo's prediction agrees with its run too, and the
// undo brings the folders back exactly as they were (when no two rows list one file and
// temporary names fit the folder). On the case-insensitive file system a
// folder whose names differ only in case (other than a row's own case change) is beyond
// what the prediction knows of: there only the files are checked.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "FuzzFiles.h"
#include "list/FileList.h"
#include "platform/FileSystem.h"
#include "platform/FolderReader.h"
#include "rename/PlanPrediction.h"
#include "rename/RenameExecutor.h"
#include "rename/RenamePlan.h"
#include "rename/Undo.h"

namespace {

using fuzz::Check;

constexpr int kFolders = 2;

// The real folders the executor opens (empty, so that it takes every name's word from the
// calls below): their paths and inodes.
struct RealFolders {
    std::string path[kFolders];
    std::uint64_t inode[kFolders] = {};

    RealFolders()
    {
        for (int f = 0; f < kFolders; ++f) {
            path[f] = fuzz::ScratchFolder() + "plan" + std::to_string(f) + "/";
            std::filesystem::create_directories(path[f]);
            struct stat st;
            Check(stat(path[f].c_str(), &st) == 0, "scratch folder");
            inode[f] = st.st_ino;
        }
    }
};

const RealFolders& Real()
{
    static const RealFolders real;
    return real;
}

std::string Fold(const std::string& name)
{
    std::string out = name;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

struct Entry {
    int id = 0;
    bool folder = false;
    bool operator==(const Entry&) const = default;
};

// The folders in memory: name to entry, case-sensitive or not.
struct Disk {
    bool caseless = false;
    long nameMax = 255;
    std::map<std::string, Entry> folders[kFolders];

    // The spelling under which `name` is found, or "" with found false.
    bool Find(int f, const std::string& name, std::string& spelling) const
    {
        const auto& entries = folders[f];
        if (entries.count(name)) {
            spelling = name;
            return true;
        }
        if (!caseless)
            return false;
        const std::string key = Fold(name);
        for (const auto& [n, e] : entries)
            if (Fold(n) == key) {
                spelling = n;
                return true;
            }
        return false;
    }
    bool Has(int f, const std::string& name) const
    {
        std::string s;
        return Find(f, name, s);
    }
};

int FolderOfPath(const std::string& path)
{
    for (int f = 0; f < kFolders; ++f)
        if (Real().path[f] == path)
            return f;
    fuzz::Fail("unknown folder");
}

// The system calls of a rename on the disk in memory, as the kernel and FolderRenamer
// together answer them: a folder is not renamed, a name too long is refused, an existing
// target (on a case-insensitive disk, any name that differs from it only in case, the
// source's own included) is never replaced.
class FakeCalls : public RenameCalls {
public:
    explicit FakeCalls(Disk& disk) : disk_(disk) {}

    int RenameNoReplace(int fd, const char* from, const char* to) override
    {
        const int f = FolderOf(fd);
        std::string source, target;
        if (!disk_.Find(f, from, source))
            return ENOENT;
        if (disk_.folders[f][source].folder)
            return EISDIR;
        if (static_cast<long>(std::string(to).size()) > disk_.nameMax)
            return ENAMETOOLONG;
        if (disk_.Find(f, to, target))
            return EEXIST;
        const Entry e = disk_.folders[f][source];
        disk_.folders[f].erase(source);
        disk_.folders[f][to] = e;
        ++renames;
        return 0;
    }
    int Rename(int, const char*, const char*) override { fuzz::Fail("plain rename"); }
    int Link(int, const char*, const char*) override { fuzz::Fail("link"); }
    int Unlink(int, const char*) override { fuzz::Fail("unlink"); }
    int SyncFolder(int) override { return 0; }
    int StatEntry(int fd, const char* name, bool& isFolder) override
    {
        const int f = FolderOf(fd);
        std::string spelling;
        if (!disk_.Find(f, name, spelling))
            return ENOENT;
        isFolder = disk_.folders[f][spelling].folder;
        return 0;
    }

    int renames = 0;

private:
    static int FolderOf(int fd)
    {
        struct stat st;
        Check(fstat(fd, &st) == 0, "fstat of an open folder");
        for (int f = 0; f < kFolders; ++f)
            if (Real().inode[f] == st.st_ino)
                return f;
        fuzz::Fail("rename outside the fake folders");
    }

    Disk& disk_;
};

// The listing of the disk in memory, as the preview reads it.
class FakeReader : public FolderReader {
public:
    explicit FakeReader(const Disk& disk) : disk_(disk) {}
    ClockTime Now() override { return {1'000'000, 0}; }
    FolderStamp Stamp(const std::string& folder) override
    {
        const int f = FolderOfPath(folder);
        return {true, 1, static_cast<std::uint64_t>(f + 1), 0, 0};
    }
    bool List(const std::string& folder, const FolderEntryVisitor& entry, FolderListingInfo& info,
              const std::function<void()>&) override
    {
        const int f = FolderOfPath(folder);
        info.folder = {1, static_cast<std::uint64_t>(f + 1)};
        info.nameMax = disk_.nameMax;
        info.timeGranularityNs = 1;
        for (const auto& [name, e] : disk_.folders[f])
            entry(name, e.folder, !e.folder);
        return true;
    }

private:
    const Disk& disk_;
};

// The bytes, read one at a time; 0 once they run out.
struct Bytes {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    bool more() const { return at < size; }
    std::uint8_t next() { return at < size ? data[at++] : 0; }
};

const std::vector<std::string>& Names()
{
    static const std::vector<std::string> names{
        "a", "b", "c", "d", "A", "B", "C", "ab", "Ab", "a.txt", "A.TXT", "b.txt", "long-name-1",
        "long-name-2", "x", "X",
    };
    return names;
}

const std::vector<std::string>& Targets()
{
    static const std::vector<std::string> targets{
        "a", "b", "c", "d", "A", "B", "C", "ab", "Ab", "a.txt", "A.TXT", "b.txt", "long-name-1",
        "long-name-2", "x", "X", "e", "f", "aB", "B.txt", "c.TXT", "long-name-3", "y", "Y",
        "", ".", "..", "a/b", std::string("n\0l", 3), "a.Txt", "xx", "E",
    };
    return targets;
}

bool IsTemporary(const std::string& name)
{
    return name.rfind(".tq-move-", 0) == 0;
}

struct Row {
    int folder;
    std::string name;
    std::string target;
};

// Whether a folder of a case-insensitive disk holds or is asked for names that differ
// only in case, beyond a row's own change of case.
bool CaseClash(const Disk& disk, const std::vector<Row>& rows)
{
    if (!disk.caseless)
        return false;
    for (int f = 0; f < kFolders; ++f) {
        std::map<std::string, std::set<std::string>> spellings, listed;
        std::map<std::string, std::set<int>> users;
        for (const auto& [name, e] : disk.folders[f]) {
            spellings[Fold(name)].insert(name);
            listed[Fold(name)].insert(name);
        }
        for (std::size_t r = 0; r < rows.size(); ++r) {
            if (rows[r].folder != f)
                continue;
            for (const std::string* n : {&rows[r].name, &rows[r].target}) {
                if (!IsValidFileName(*n))
                    continue;
                spellings[Fold(*n)].insert(*n);
                users[Fold(*n)].insert(static_cast<int>(r));
            }
        }
        for (const auto& [key, set] : spellings) {
            if (set.size() < 2)
                continue;
            const auto& who = users[key];
            if (set.size() > 2 || who.size() != 1)
                return true;
            const Row& row = rows[static_cast<std::size_t>(*who.begin())];
            // The row's own case change, with nothing under the name but the row's file.
            if (!set.count(row.name) || !set.count(row.target) ||
                (listed.count(key) && listed[key] != std::set<std::string>{row.name}))
                return true;
        }
    }
    return false;
}

std::multiset<int> Ids(const Disk& disk)
{
    std::multiset<int> ids;
    for (const auto& folder : disk.folders)
        for (const auto& [name, e] : folder)
            ids.insert(e.id);
    return ids;
}

std::set<std::pair<int, std::string>> Temporaries(const Disk& disk)
{
    std::set<std::pair<int, std::string>> names;
    for (int f = 0; f < kFolders; ++f)
        for (const auto& [name, e] : disk.folders[f])
            if (IsTemporary(name))
                names.insert({f, name});
    return names;
}

// The predicted issue of each row agrees with what the executor did to it.
void CheckAgreement(const std::vector<RowIssue>& predicted, const BatchOutcome& out)
{
    for (std::size_t r = 0; r < out.rows.size(); ++r) {
        const RowIssue p = r < predicted.size() ? predicted[r] : RowIssue{};
        switch (out.rows[r]) {
        case RowOutcome::Renamed:
        case RowOutcome::Unchanged:
        case RowOutcome::Untouched:
            if (p)
                std::fprintf(stderr, "row %zu: predicted %d/%d, executed %d\n", r,
                             static_cast<int>(p.problem), p.detail, static_cast<int>(out.rows[r]));
            Check(!p, "a row predicted to fail succeeded");
            break;
        case RowOutcome::Failed: {
            const RowIssue& e = out.issues[r];
            if (p.problem != e.problem)
                std::fprintf(stderr, "row %zu: predicted %d/%d, executed %d/%d\n", r,
                             static_cast<int>(p.problem), p.detail, static_cast<int>(e.problem), e.detail);
            Check(p.problem == e.problem, "a row failed for another reason than predicted");
            // The executor's name-too-long carries no limit; the prediction names it.
            Check(p.detail == e.detail || e.problem == RowProblem::NameTooLong,
                  "a row's failure names another row than predicted");
            break;
        }
        case RowOutcome::LeftUnderTemporary: fuzz::Fail("a file left under a temporary name"); break;
        case RowOutcome::NotReached: fuzz::Fail("a batch that nobody stopped left a row out"); break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Bytes in{data, size};
    const std::uint8_t flags = in.next();
    const bool ordered = flags & 1;
    const bool reverse = flags & 2;
    const bool holdSome = flags & 4;
    const bool undoOrdered = (flags & 8) || ordered || reverse;
    Disk disk;
    disk.caseless = flags & 16;
    const std::uint8_t limit = in.next();
    disk.nameMax = limit & 8 ? 3 + (limit & 7) : 255;

    // Rows, two bytes each, up to a zero byte pair's worth of a stop: folder, missing file,
    // name; new name.
    std::vector<Row> rows;
    std::vector<char> missing;
    const std::size_t extras = in.next() % 8;
    std::vector<std::uint8_t> extra;
    for (std::size_t i = 0; i < extras; ++i)
        extra.push_back(in.next());
    while (in.more() && rows.size() < 24) {
        const std::uint8_t a = in.next();
        const std::uint8_t b = in.next();
        rows.push_back({a >> 7, Names()[a & 15], Targets()[b & 31]});
        missing.push_back((a >> 6) & 1);
    }

    // No entry of the disk has a name longer than its file system takes.
    const auto fits = [&](const std::string& name) { return static_cast<long>(name.size()) <= disk.nameMax; };
    int nextId = 1;
    for (std::size_t r = 0; r < rows.size(); ++r)
        if (!missing[r] && fits(rows[r].name) && !disk.Has(rows[r].folder, rows[r].name))
            disk.folders[rows[r].folder][rows[r].name] = {nextId++, false};
    // Entries outside the list: files or folders under a name of the pools, or files under
    // a temporary name the plan uses.
    std::vector<std::uint8_t> temporaryTaken;
    for (const std::uint8_t e : extra) {
        if (e & 32) {
            temporaryTaken.push_back(e);
            continue;
        }
        const int f = e >> 7;
        const std::string& name = Targets()[e & 31];
        if (IsValidFileName(name) && fits(name) && !disk.Has(f, name))
            disk.folders[f][name] = {nextId++, (e & 64) != 0};
    }

    FolderColumn folders;
    std::vector<std::string> names, targets;
    for (const Row& row : rows) {
        folders.push_back(Real().path[row.folder]);
        names.push_back(row.name);
        targets.push_back(row.target);
    }
    const int count = static_cast<int>(rows.size());
    const int planned = holdSome && count > 0 ? count - 1 - (flags >> 5) % count : count;
    RenamePlan plan = PlanRename(folders, names, targets, planned, PlanOptions{ordered, reverse});
    for (const std::uint8_t e : temporaryTaken) {
        std::vector<const RenameMove*> steps;
        for (const RenameMove& m : plan.moves)
            if (m.temporary())
                steps.push_back(&m);
        if (steps.empty())
            break;
        const RenameMove& m = *steps[(e & 31) % steps.size()];
        const int f = FolderOfPath(plan.FolderOf(m));
        if (fits(m.to) && !disk.Has(f, m.to))
            disk.folders[f][m.to] = {nextId++, (e & 64) != 0};
    }
    const bool clash = CaseClash(disk, rows);

    // Rows that list the same file as another row: one of them may move it, and the undo
    // of the other is not asked to bring it back.
    std::vector<char> shared(rows.size(), 0);
    bool anyShared = false;
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t o = 0; o < rows.size(); ++o)
            if (o != r && rows[o].folder == rows[r].folder && rows[o].name == rows[r].name) {
                shared[r] = 1;
                anyShared = true;
            }

    const Disk before = disk;
    FakeReader reader(disk);
    FakeCalls calls(disk);
    {
        FolderSnapshots snapshots(reader);
        const auto predicted = PredictPlan(plan, folders, names, snapshots);
        const BatchOutcome out = ExecutePlan(plan, folders, names, calls);
        Check(out.stranded.empty(), "a file stranded under a temporary name");
        Check(Ids(disk) == Ids(before), "a file lost or duplicated by the batch");
        Check(Temporaries(disk) == Temporaries(before), "a temporary name left by the batch");
        if (!clash) {
            CheckAgreement(predicted, out);
            for (std::size_t r = 0; r < rows.size(); ++r) {
                const auto& was = before.folders[rows[r].folder];
                const auto& now = disk.folders[rows[r].folder];
                if (out.rows[r] == RowOutcome::Renamed) {
                    Check(was.count(rows[r].name) && now.count(rows[r].target) &&
                              now.at(rows[r].target) == was.at(rows[r].name),
                          "a renamed row's file is not under its new name");
                } else if (was.count(rows[r].name) && !was.at(rows[r].name).folder && !shared[r] &&
                           out.rows[r] == RowOutcome::Failed &&
                           out.issues[r].problem != RowProblem::SourceMissing) {
                    Check(now.count(rows[r].name) && now.at(rows[r].name) == was.at(rows[r].name),
                          "a failed row's file is not under its old name");
                }
            }
        }

        // The undo of the batch, as the window makes it.
        FileList files;
        UndoRecord undo;
        undo.ordered = undoOrdered;
        files.folders = folders;
        for (std::size_t r = 0; r < rows.size(); ++r) {
            const bool renamed = out.rows[r] == RowOutcome::Renamed;
            files.names.push_back(renamed ? rows[r].target : rows[r].name);
            undo.names.push_back(renamed ? rows[r].name : std::string());
        }
        RenamePlan undoPlan = PlanUndo(files, undo);
        FolderSnapshots again(reader);
        const auto undoPredicted = PredictPlan(undoPlan, files.folders, files.names, again);
        const BatchOutcome undone = ExecutePlan(undoPlan, files.folders, files.names, calls);
        Check(undone.stranded.empty(), "a file stranded under a temporary name by the undo");
        Check(Ids(disk) == Ids(before), "a file lost or duplicated by the undo");
        Check(Temporaries(disk) == Temporaries(before), "a temporary name left by the undo");
        if (!clash)
            CheckAgreement(undoPredicted, undone);
        // Where names are very short the undo's own temporary names may not fit.
        if (!clash && !anyShared && disk.nameMax >= 64) {
            for (std::size_t r = 0; r < rows.size(); ++r)
                if (out.rows[r] == RowOutcome::Renamed)
                    Check(undone.rows[r] == RowOutcome::Renamed, "a renamed row was not undone");
            for (int f = 0; f < kFolders; ++f)
                Check(disk.folders[f] == before.folders[f], "the undo did not restore the folder");
        }
    }
    return 0;
}

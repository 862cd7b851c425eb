// Rename batches planned in row order and in the order that reaches the new names, on real
// files: what moves, what each row reports, what the preview predicted, and the undo.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "TestUtil.h"
#include "session/AppState.h"
#include "session/FolderListing.h"
#include "platform/FileSystem.h"
#include "rename/PlanPrediction.h"
#include "rename/RenameBatch.h"
#include "rename/RenameExecutor.h"
#include "rename/RenamePlan.h"
#include "rename/Undo.h"

using testutil::ReadFile;
using testutil::TempDir;
using testutil::WriteFile;

// Readable test output: the problem's number, the detail and the preview's text.
void PrintTo(const RowIssue& issue, std::ostream* os)
{
    *os << "{" << static_cast<int>(issue.problem) << ", " << issue.detail << " \""
        << ConflictText(issue) << "\"}";
}

namespace {

// Every entry of a folder: name -> content, or "<dir>" for a folder.
std::map<std::string, std::string> Snapshot(const TempDir& d)
{
    std::map<std::string, std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(d.path()))
        out[e.path().filename().string()] =
            e.is_directory() ? "<dir>" : ReadFile(e.path().string());
    return out;
}

bool HasTemporaryName(const std::map<std::string, std::string>& snapshot)
{
    for (const auto& [name, content] : snapshot)
        if (name.rfind(".tq-move-", 0) == 0)
            return true;
    return false;
}

// The too-long mark names the folder's limit, the system call's error does not.
RowIssue Comparable(RowIssue issue)
{
    if (issue.problem == RowProblem::NameTooLong)
        issue.detail = 0;
    return issue;
}

RowIssue Ok()
{
    return {};
}
RowIssue Is(RowProblem p, int detail = 0)
{
    return {p, detail};
}

struct Row {
    std::string name;
    std::string newName;
};

struct BatchCase {
    const char* what;
    std::vector<std::string> files;  // created with their own name as content
    std::vector<std::string> folders;
    std::vector<Row> rows;
    std::vector<RowIssue> rowOrder;  // per row, option off: None = renamed
    std::vector<RowIssue> ordered;   // per row, option on
    // Runs after the preview and before the rename: something outside the program changes
    // the folder. Such a case is a race the preview cannot see.
    std::function<void(TempDir&)> meanwhile;
};

std::string Long(std::size_t n)
{
    return std::string(n, 'x');
}

const std::vector<BatchCase>& Cases()
{
    using P = RowProblem;
    static const std::vector<BatchCase> cases = {
        {"shift every name by one (a chain)",
         {"1.txt", "2.txt", "3.txt"}, {},
         {{"1.txt", "2.txt"}, {"2.txt", "3.txt"}, {"3.txt", "4.txt"}},
         {Is(P::TargetHeld, 1), Is(P::TargetHeld, 2), Ok()},
         {Ok(), Ok(), Ok()}},
        {"chain that row order already reaches",
         {"a", "b"}, {},
         {{"a", "c"}, {"b", "a"}},
         {Ok(), Ok()},
         {Ok(), Ok()}},
        {"swap", {"a", "b"}, {}, {{"a", "b"}, {"b", "a"}},
         {Is(P::TargetHeld, 1), Is(P::TargetHeld, 0)},
         {Ok(), Ok()}},
        {"3-cycle with an unrelated row", {"a", "b", "c", "d"}, {},
         {{"a", "b"}, {"b", "c"}, {"d", "e"}, {"c", "a"}},
         {Is(P::TargetHeld, 1), Is(P::TargetHeld, 3), Ok(), Is(P::TargetHeld, 0)},
         {Ok(), Ok(), Ok(), Ok()}},
        {"two rows want the same name", {"a", "b"}, {}, {{"a", "same"}, {"b", "same"}},
         {Ok(), Is(P::SameNewName, 0)},
         {Ok(), Is(P::SameNewName, 0)}},
        {"a duplicate blocks the chain behind it", {"a", "b", "c"}, {},
         {{"a", "x"}, {"b", "x"}, {"c", "b"}},
         {Ok(), Is(P::SameNewName, 0), Is(P::TargetHeld, 1)},
         {Ok(), Is(P::SameNewName, 0), Is(P::TargetHeld, 1)}},
        {"names with a slash, empty, dot and NUL", {"a", "b", "c", "d"}, {},
         {{"a", "AC/DC.mp3"}, {"b", ""}, {"c", ".."}, {"d", std::string("x\0y", 3)}},
         {Is(P::SlashInName), Is(P::EmptyName), Is(P::DotName), Is(P::NulInName)},
         {Is(P::SlashInName), Is(P::EmptyName), Is(P::DotName), Is(P::NulInName)}},
        {"256-byte name and a 255-byte one", {"a", "b"}, {},
         {{"a", Long(256)}, {"b", Long(255)}},
         {Is(P::NameTooLong), Ok()},
         {Is(P::NameTooLong), Ok()}},
        {"target outside the list, and a folder", {"a", "b", "taken"}, {"sub"},
         {{"a", "taken"}, {"b", "sub"}},
         {Is(P::TargetExists), Is(P::TargetIsFolder)},
         {Is(P::TargetExists), Is(P::TargetIsFolder)}},
        {"chain blocked by a file outside the list", {"a", "b", "c"}, {},
         {{"a", "b"}, {"b", "c"}},
         {Is(P::TargetHeld, 1), Is(P::TargetExists)},
         {Is(P::TargetHeld, 1), Is(P::TargetExists)}},
        {"swap whose partner cannot move", {"a", "b"}, {},
         {{"a", "b"}, {"b", "bad/name"}},
         {Is(P::TargetHeld, 1), Is(P::SlashInName)},
         {Is(P::TargetHeld, 1), Is(P::SlashInName)}},
        {"unchanged row holds its name", {"a", "b"}, {}, {{"a", "b"}, {"b", "b"}},
         {Is(P::TargetHeld, 1), Ok()},
         {Is(P::TargetHeld, 1), Ok()}},
        {"source already gone", {"b"}, {}, {{"a", "x"}, {"b", "y"}},
         {Is(P::SourceMissing), Ok()},
         {Is(P::SourceMissing), Ok()}},
        // In row order b's file moves to "c", where the row of the vanished file looks for
        // its own: that row must not move the other one.
        {"3-cycle whose member is gone", {"a", "b"}, {},
         {{"a", "b"}, {"b", "c"}, {"c", "a"}},
         {Is(P::TargetHeld, 1), Ok(), Is(P::SourceMissing)},
         {Ok(), Ok(), Is(P::SourceMissing)}},
        {"case-only change and a swap of case variants", {"a.txt", "B.txt", "b.txt"}, {},
         {{"a.txt", "A.txt"}, {"B.txt", "b.txt"}, {"b.txt", "B.txt"}},
         {Ok(), Is(P::TargetHeld, 2), Is(P::TargetHeld, 1)},
         {Ok(), Ok(), Ok()}},
        {"target created between preview and rename", {"a", "b"}, {},
         {{"a", "x"}, {"b", "y"}},
         {Is(P::TargetExists), Ok()},
         {Is(P::TargetExists), Ok()},
         [](TempDir& d) { WriteFile(d.file("x"), "newcomer"); }},
        // a takes the free name b in row order; row 1 must not then move a's file to c.
        {"source vanished between preview and rename", {"a", "b"}, {},
         {{"a", "b"}, {"b", "c"}},
         {Ok(), Is(P::SourceMissing)},
         {Ok(), Is(P::SourceMissing)},
         [](TempDir& d) { std::filesystem::remove(d.file("b")); }},
    };
    return cases;
}

class PlannedBatchTest : public ::testing::TestWithParam<bool> {};

TEST_P(PlannedBatchTest, EveryCaseOnRealFiles)
{
    const bool ordered = GetParam();
    for (const BatchCase& c : Cases()) {
        SCOPED_TRACE(std::string(c.what) + (ordered ? " (ordered)" : " (row order)"));
        TempDir d;
        for (const auto& f : c.files)
            WriteFile(d.file(f), f);
        for (const auto& f : c.folders)
            std::filesystem::create_directory(d.file(f));
        AppState state;
        for (const Row& r : c.rows) {
            AppendRow(state, r.name, d.folder());
            state.files.newNames.back() = r.newName;
        }

        FolderSnapshots snapshots;
        const RenamePlan plan = PlanForRows(state.files, state.files.count(), ordered);
        const std::vector<RowIssue> predicted =
            PredictPlan(plan, state.files.folders, state.files.names, snapshots);
        // The shortcut for a preview without conflicts never hides one.
        bool anyPredicted = false;
        for (const RowIssue& issue : predicted)
            anyPredicted = anyPredicted || issue;
        if (NothingConflicts(state.files.folders, state.files.names, state.files.newNames,
                             state.files.count(), snapshots)) {
            EXPECT_FALSE(anyPredicted);
        }
        if (c.meanwhile)
            c.meanwhile(d);
        const auto before = Snapshot(d);

        const int renamed = RenameAll(state.files, state.undo, {}, SystemRenameCalls(),
                                      RenameOptions{ordered, nullptr});

        const auto& expected = ordered ? c.ordered : c.rowOrder;
        int expectedRenamed = 0;
        std::map<std::string, std::string> expectedDisk = before;
        for (std::size_t r = 0; r < c.rows.size(); ++r) {
            const RowIssue got = Comparable(state.files.failures[r]);
            EXPECT_EQ(got, expected[r]) << "row " << r << ": " << ConflictText(got);
            if (!expected[r]) {
                ++expectedRenamed;
                // A row whose new name is its name says so ("未改变").
                EXPECT_EQ(state.files.renameStates[r], c.rows[r].name == c.rows[r].newName ? RenameState::Unchanged
                                                                                             : RenameState::Renamed)
                    << "row " << r;
                EXPECT_EQ(state.files.names[r], c.rows[r].newName) << "row " << r;
            } else {
                EXPECT_EQ(state.files.renameStates[r], RenameState::RenameFailed) << "row " << r;
                EXPECT_EQ(state.files.names[r], c.rows[r].name) << "row " << r;
                EXPECT_FALSE(FailureText(got).empty());
            }
            if (!c.meanwhile) {
                // Without a race the preview knew exactly what would happen.
                EXPECT_EQ(Comparable(predicted[r]), got) << "row " << r << " predicted";
            }
        }
        EXPECT_EQ(renamed, expectedRenamed);
        // The files on disk: every renamed row's content under its new name.
        for (std::size_t r = 0; r < c.rows.size(); ++r)
            if (!expected[r] && c.rows[r].name != c.rows[r].newName)
                expectedDisk.erase(c.rows[r].name);
        for (std::size_t r = 0; r < c.rows.size(); ++r)
            if (!expected[r] && c.rows[r].name != c.rows[r].newName)
                expectedDisk[c.rows[r].newName] = before.at(c.rows[r].name);
        const auto after = Snapshot(d);
        EXPECT_EQ(after, expectedDisk);
        EXPECT_FALSE(HasTemporaryName(after));

        // Undo gives every renamed file its old name back, whatever order the batch used.
        const int undone = UndoLastRename(state.files, state.undo);
        EXPECT_EQ(undone, expectedRenamed);
        EXPECT_EQ(Snapshot(d), before);
        for (std::size_t r = 0; r < c.rows.size(); ++r)
            EXPECT_EQ(state.files.names[r], c.rows[r].name) << "row " << r << " after undo";
    }
}

INSTANTIATE_TEST_SUITE_P(RowOrderAndOrdered, PlannedBatchTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Ordered" : "RowOrder"; });

TEST(RenamePlanTest, OrderedPlanMovesChainsFromTheirEndAndCyclesThroughOneTemporary)
{
    const std::vector<std::string> folders(5, "/f/");
    const std::vector<std::string> names = {"1", "2", "3", "a", "b"};
    const std::vector<std::string> targets = {"2", "3", "4", "b", "a"};
    const RenamePlan plan = PlanRename(folders, names, targets, 5, PlanOptions{true, false});
    ASSERT_EQ(plan.moves.size(), 6u);
    auto step = [&](std::size_t i) {
        const RenameMove& m = plan.moves[i];
        return std::to_string(m.row) + ":" + (m.kind == MoveKind::FromTemporary ? "T" : m.from) +
               ">" + (m.kind == MoveKind::ToTemporary ? "T" : m.to);
    };
    EXPECT_EQ(step(0), "2:3>4");
    EXPECT_EQ(step(1), "1:2>3");
    EXPECT_EQ(step(2), "0:1>2");
    EXPECT_EQ(step(3), "3:a>T");
    EXPECT_EQ(step(4), "4:b>a");
    EXPECT_EQ(step(5), "3:T>b");
    EXPECT_TRUE(plan.moves[3].temporary());
    EXPECT_EQ(plan.moves[3].to, plan.moves[5].from);
    EXPECT_EQ(plan.moves[3].to.rfind(".tq-move-", 0), 0u);

    // Row order: one move per row, rows in order, nothing reordered.
    const RenamePlan plain = PlanRename(folders, names, targets, 5, PlanOptions{false, false});
    ASSERT_EQ(plain.moves.size(), 5u);
    for (int r = 0; r < 5; ++r)
        EXPECT_EQ(plain.moves[static_cast<std::size_t>(r)].row, r);

    // Rows past the planned ones keep their names: a row wanting one of them waits for
    // nothing and fails on the disk.
    const RenamePlan first = PlanRename(folders, names, targets, 1, PlanOptions{true, false});
    ASSERT_EQ(first.moves.size(), 1u);
    EXPECT_EQ(first.rows[1], RowPlan::Held);
}

TEST(ConflictCheckTest, PreviewOfTheFirstRowsCountsEveryRowsCurrentName)
{
    TempDir d;
    for (const char* f : {"a", "b", "c"})
        WriteFile(d.file(f), f);
    FileList files;
    for (const char* f : {"a", "b", "c"})
        files.AppendRow(f, d.folder());
    files.newNames = {"c", "x", "old new name"};
    for (const bool ordered : {false, true}) {
        // Only row 0 is previewed: row 2's file stays where it is and holds "c".
        const RenamePlan plan = PlanForRows(files, 1, ordered);
        FolderSnapshots snapshots;
        const auto issues = PredictPlan(plan, files.folders, files.names, snapshots);
        EXPECT_EQ(issues[0], Is(RowProblem::TargetHeld, 2));
        EXPECT_EQ(ConflictText(issues[0]), "目标已存在（第 3 行的文件）");
        EXPECT_FALSE(issues[1]);
        EXPECT_FALSE(issues[2]);
    }
}

TEST(ConflictCheckTest, ShortcutClearsOnlyBatchesWithoutConflict)
{
    TempDir d;
    for (const char* f : {"a", "b", "c"})
        WriteFile(d.file(f), f);
    FileList files;
    for (const char* f : {"a", "b", "c"})
        files.AppendRow(f, d.folder());
    struct Case {
        std::vector<std::string> targets;
        bool clear;
    };
    for (const Case& c : std::vector<Case>{{{"x", "y", "c"}, true},
                                           {{"x", "y", "z"}, true},
                                           {{"A", "y", "z"}, true},   // case-only change
                                           {{"x", "x", "z"}, false},  // two rows, one name
                                           {{"b", "y", "z"}, false},  // listed, moves later
                                           {{"x", "c", "y"}, false},  // held by a row staying
                                           {{"x", "a/b", "z"}, false}}) {
        files.newNames = c.targets;
        FolderSnapshots snapshots;
        EXPECT_EQ(NothingConflicts(files.folders, files.names, files.newNames, 3, snapshots), c.clear)
            << c.targets[0] << " " << c.targets[1] << " " << c.targets[2];
    }
    // Kept listings see a file that vanished since the last preview.
    FolderSnapshots kept;
    files.newNames = {"x", "y", "z"};
    EXPECT_TRUE(NothingConflicts(files.folders, files.names, files.newNames, 3, kept));
    std::filesystem::remove(d.file("b"));
    EXPECT_FALSE(NothingConflicts(files.folders, files.names, files.newNames, 3, kept));
    WriteFile(d.file("b"), "b");
    EXPECT_TRUE(NothingConflicts(files.folders, files.names, files.newNames, 3, kept));

    // The same file listed twice: the second row would find it gone.
    files.AppendRow("a", d.folder());
    files.newNames = {"x", "y", "z", "w"};
    EXPECT_FALSE(NothingConflicts(files.folders, files.names, files.newNames, 4, kept));
}

// Adding a folder leaves its listing for the preview; it is kept while the folder's time
// stays, and taken anew once a change moves the time (or when the time is too recent for
// the file system's clock to tell a later change apart).
TEST(ConflictCheckTest, ListingFromAddingAFolderIsKeptUntilTheFolderChanges)
{
    TempDir d;
    for (const char* f : {"a", "b"})
        WriteFile(d.file(f), f);
    std::filesystem::create_directory(d.file("sub"));
    const timespec anHourAgo[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, d.folder().c_str(), anHourAgo, 0), 0);
    AppState state;
    ASSERT_EQ(AddFolderFiles(state, d.folder()), 2);
    const auto& listed = state.snapshots.Get(d.folder());
    const std::uint64_t generation = listed.generation;
    ASSERT_EQ(listed.state, FolderSnapshots::Folder::Listed);
    EXPECT_EQ(listed.entries.size(), 3u);
    EXPECT_EQ(listed.entries.Find("sub", EntryTable::HashOf("sub")), 1);
    EXPECT_EQ(listed.entries.Find("a", EntryTable::HashOf("a")), 0);
    EXPECT_EQ(state.snapshots.Get(d.folder()).generation, generation);

    state.files.newNames = {"x", "y"};
    EXPECT_TRUE(NothingConflicts(state.files.folders, state.files.names, state.files.newNames, 2,
                                 state.snapshots));
    WriteFile(d.file("y"), "made behind the list's back");
    EXPECT_FALSE(NothingConflicts(state.files.folders, state.files.names, state.files.newNames, 2,
                                  state.snapshots));
    EXPECT_NE(state.snapshots.Get(d.folder()).generation, generation);

    // A listing taken just after a change is not trusted: the next look lists again.
    const auto& fresh = state.snapshots.Relist(d.folder(), {});
    EXPECT_FALSE(fresh.trusted);
    const std::uint64_t freshGeneration = fresh.generation;
    EXPECT_NE(state.snapshots.Get(d.folder()).generation, freshGeneration);

    state.snapshots.Forget();
    EXPECT_EQ(AddFolderFiles(state, d.folder() + "not-there/"), 0);
    EXPECT_EQ(state.snapshots.Get(d.folder() + "not-there/").state,
              FolderSnapshots::Folder::Missing);
}

// Large lists are checked in pieces on several threads and the wanted names in shares:
// a conflict anywhere, between rows of different pieces too, keeps the shortcut off.
TEST(ConflictCheckTest, ShortcutOnALargeListFindsEveryKindOfConflict)
{
    TempDir d;
    const int count = 70001;
    FileList files;
    char name[32];
    for (int r = 0; r < count; ++r) {
        std::snprintf(name, sizeof name, "n%06d", r);
        const int fd = ::open((d.folder() + name).c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
        files.AppendRow(name, d.folder());
        std::snprintf(name, sizeof name, "m%06d", r);
        files.newNames.back() = name;
    }
    FolderSnapshots snapshots;
    ASSERT_TRUE(NothingConflicts(files.folders, files.names, files.newNames, count, snapshots));
    struct Case {
        const char* what;
        int row;
        std::string newName;
    };
    for (const Case& c : std::vector<Case>{{"the name of a row at the other end", 69990, "m000003"},
                                           {"the name of the next row", 35000, "m035001"},
                                           {"a listed file", 50000, "n000010"},
                                           {"a slash", 60000, "a/b"},
                                           {"too long", 1, std::string(300, 'x')}}) {
        const std::string kept = files.newNames[static_cast<std::size_t>(c.row)];
        files.newNames[static_cast<std::size_t>(c.row)] = c.newName;
        EXPECT_FALSE(NothingConflicts(files.folders, files.names, files.newNames, count, snapshots))
            << c.what;
        // Only the previewed rows count.
        EXPECT_TRUE(NothingConflicts(files.folders, files.names, files.newNames, 1, snapshots) ||
                    c.row == 1)
            << c.what;
        files.newNames[static_cast<std::size_t>(c.row)] = kept;
    }
    EXPECT_TRUE(NothingConflicts(files.folders, files.names, files.newNames, count, snapshots));
    // The same file in two rows far apart.
    files.AppendRow("n000007", d.folder());
    files.newNames.back() = "elsewhere";
    EXPECT_FALSE(NothingConflicts(files.folders, files.names, files.newNames, count + 1, snapshots));
}

// Short names are hashed from machine words read at both ends: every byte of every length
// counts, so two names that differ anywhere are told apart by the hash (and the lookups
// that start from it stay short).
TEST(ConflictCheckTest, NameHashSeesEveryByteOfEveryLength)
{
    for (std::size_t length = 0; length <= 24; ++length) {
        const std::string base(length, 'a');
        const std::uint64_t hash = EntryTable::HashOf(base);
        for (std::size_t length2 = 0; length2 < length; ++length2)
            EXPECT_NE(EntryTable::HashOf(std::string(length2, 'a')), hash) << length << " " << length2;
        for (std::size_t at = 0; at < length; ++at) {
            std::string changed = base;
            changed[at] = 'b';
            EXPECT_NE(EntryTable::HashOf(changed), hash) << "length " << length << " byte " << at;
        }
    }
}

TEST(ConflictCheckTest, TextsNameTheReasonAndTheOtherRowCountedFromOne)
{
    EXPECT_EQ(ConflictText(Is(RowProblem::SameNewName, 11)), "与第 12 行的新文件名相同");
    EXPECT_EQ(ConflictText(Is(RowProblem::TargetExists)), "目标已存在");
    EXPECT_EQ(ConflictText(Is(RowProblem::SlashInName)), "文件名不能包含“/”");
    EXPECT_EQ(ConflictText(Is(RowProblem::NameTooLong, 255)), "文件名超过 255 字节");
    EXPECT_EQ(ConflictText(Ok()), "");
    struct Case {
        int error;
        const char* text;
    };
    for (const Case& c : std::vector<Case>{{EEXIST, "目标已存在"},
                                           {ENOENT, "文件不存在"},
                                           {EACCES, "没有权限"},
                                           {EPERM, "没有权限"},
                                           {EROFS, "只读文件系统"},
                                           {ENAMETOOLONG, "文件名过长"}})
        EXPECT_EQ(FailureText(IssueOfError(c.error)), c.text) << c.error;
    for (const RowProblem p : {RowProblem::EmptyName, RowProblem::DotName,
                               RowProblem::SlashInName, RowProblem::NulInName})
        EXPECT_EQ(FailureText(Is(p)), "文件名无效");
    EXPECT_EQ(FailureText(Is(RowProblem::SameNewName, 3)), "目标已存在");
    EXPECT_EQ(FailureText(Is(RowProblem::TargetIsFolder)), "目标是文件夹");
    // Anything else: the system's own message.
    EXPECT_EQ(FailureText(IssueOfError(EIO)), std::string(strerror(EIO)));
}

// Refuses chosen renames, as a read-only file or a lock would, and keeps a log.
class ScriptedCalls : public RenameCalls {
public:
    std::function<int(const std::string& from, const std::string& to)> refuse;
    std::vector<std::string> log;

    int RenameNoReplace(int fd, const char* from, const char* to) override
    {
        log.push_back(std::string(from) + ">" + to);
        if (refuse)
            if (int err = refuse(from, to))
                return err;
        return RenameCalls::RenameNoReplace(fd, from, to);
    }
};

std::string Brief(const std::string& name)
{
    return name.rfind(".tq-move-", 0) == 0 ? "T" : name;
}

// A long batch is renamed in runs of moves made back to back. Failures of every kind at
// the start of a run, across the boundary between two runs, and at the very end are each
// told apart as the preview foresaw them, and every move is reported once, in the order
// it was made, with its own result.
class LongBatchTest : public ::testing::TestWithParam<bool> {};

TEST_P(LongBatchTest, FailuresAcrossRunsAreAccountedToTheirOwnRows)
{
    const bool ordered = GetParam();
    TempDir d;
    constexpr int kRows = 200;
    auto name = [](char c, int i) {
        char text[8];
        std::snprintf(text, sizeof text, "%c%03d", c, i);
        return std::string(text);
    };
    AppState state;
    for (int i = 0; i < kRows; ++i) {
        WriteFile(d.file(name('f', i)), name('f', i));
        AppendRow(state, name('f', i), d.folder());
        state.files.newNames.back() = name('g', i);
    }
    WriteFile(d.file("x000"), "outside the list");
    state.files.newNames[0] = "x000";                  // a file outside the list
    std::filesystem::create_directory(d.file("dir64"));
    state.files.newNames[64] = "dir64";                // a folder, first row of a run
    state.files.newNames[100] = name('g', 99);         // the name row 99 wants
    state.files.newNames[130] = name('f', 131);        // held by the next row
    std::remove(d.file(name('f', kRows - 1)).c_str());  // the last row's file has gone

    FolderSnapshots snapshots;
    const RenamePlan plan = PlanForRows(state.files, kRows, ordered);
    const std::vector<RowIssue> predicted =
        PredictPlan(plan, state.files.folders, state.files.names, snapshots);
    const auto before = Snapshot(d);

    struct Reports : RenameObserver {
        std::vector<std::size_t> indices;
        std::vector<std::string> moves;
        std::map<int, int> failedRows;  // row -> error
        bool BatchPlanned(const RenamePlan&) override { return true; }
        void MoveDone(std::size_t i, const RenameMove& m, int error) override
        {
            indices.push_back(i);
            moves.push_back(m.from + ">" + m.to);
            if (error)
                failedRows[m.row] = error;
        }
    } reports;
    ScriptedCalls calls;
    const int renamed = RenameAll(state.files, state.undo, {}, calls, RenameOptions{ordered, &reports});

    const FileList& f = state.files;
    EXPECT_EQ(Comparable(f.failures[0]).problem, RowProblem::TargetExists);
    EXPECT_EQ(Comparable(f.failures[64]).problem, RowProblem::TargetIsFolder);
    EXPECT_EQ(Comparable(f.failures[100]), Comparable({RowProblem::SameNewName, 99}));
    EXPECT_EQ(Comparable(f.failures[kRows - 1]).problem, RowProblem::SourceMissing);
    if (ordered)
        EXPECT_FALSE(f.failures[130]);  // the chain moves row 131 first
    else
        EXPECT_EQ(Comparable(f.failures[130]), Comparable({RowProblem::TargetHeld, 131}));
    int expectedRenamed = 0;
    std::map<std::string, std::string> expectedDisk = before;
    for (int r = 0; r < kRows; ++r) {
        const auto i = static_cast<std::size_t>(r);
        EXPECT_EQ(Comparable(f.failures[i]), Comparable(predicted[i])) << "row " << r;
        // A row failed by a move has that move's report, and only such a row.
        if (reports.failedRows.count(r)) {
            EXPECT_TRUE(f.failures[i]) << "row " << r;
        }
        if (f.failures[i]) {
            EXPECT_EQ(f.names[i], name('f', r)) << "row " << r;
            continue;
        }
        ++expectedRenamed;
        EXPECT_EQ(f.names[i], f.newNames[i]) << "row " << r;
        expectedDisk.erase(name('f', r));
    }
    for (int r = 0; r < kRows; ++r)
        if (!f.failures[static_cast<std::size_t>(r)])
            expectedDisk[f.newNames[static_cast<std::size_t>(r)]] = name('f', r);
    EXPECT_EQ(renamed, expectedRenamed);
    EXPECT_EQ(Snapshot(d), expectedDisk);
    EXPECT_EQ(reports.failedRows.count(64), 1u);
    // One report per move, in the plan's order, naming that move. The folder has a
    // sub-folder, so the vanished source is found missing before any rename call.
    ASSERT_EQ(reports.indices.size(), plan.moves.size());
    for (std::size_t k = 0; k < reports.indices.size(); ++k) {
        EXPECT_EQ(reports.indices[k], k);
        EXPECT_EQ(reports.moves[k], plan.moves[k].from + ">" + plan.moves[k].to);
    }
    std::vector<std::string> called = reports.moves;
    called.erase(std::find(called.begin(), called.end(), name('f', kRows - 1) + ">" + name('g', kRows - 1)));
    EXPECT_EQ(calls.log, called);
}

INSTANTIATE_TEST_SUITE_P(RowOrderAndOrdered, LongBatchTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Ordered" : "RowOrder"; });

// A 4-cycle whose third member cannot move: the two moves already made are taken back and
// the first file comes back from its temporary name. No file keeps a temporary name.
TEST(RenameExecutorTest, FailedCycleIsTakenBackCompletely)
{
    TempDir d;
    for (const char* f : {"a", "b", "c", "d"})
        WriteFile(d.file(f), f);
    AppState state;
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"a", "b"}, {"b", "c"}, {"c", "d"}, {"d", "a"}};
    for (const auto& [from, to] : rows) {
        AppendRow(state, from, d.folder());
        state.files.newNames.back() = to;
    }
    const auto before = Snapshot(d);

    struct Journal : RenameObserver {
        std::vector<std::string> events;
        bool BatchPlanned(const RenamePlan& plan) override
        {
            events.push_back("plan of " + std::to_string(plan.moves.size()));
            return true;
        }
        void MoveDone(std::size_t i, const RenameMove& m, int error) override
        {
            events.push_back(std::to_string(i) + " " + Brief(m.from) + ">" + Brief(m.to) +
                             (error ? " failed" : ""));
        }
        void MoveTakenBack(std::size_t i, const RenameMove& m, int error) override
        {
            events.push_back("back " + std::to_string(i) + " " + Brief(m.from) + ">" +
                             Brief(m.to) + (error ? " failed" : ""));
        }
    } journal;
    ScriptedCalls calls;
    calls.refuse = [](const std::string& from, const std::string&) {
        return from == "b" ? EACCES : 0;
    };

    EXPECT_EQ(RenameAll(state.files, state.undo, {}, calls, RenameOptions{true, &journal}), 0);
    EXPECT_EQ(journal.events,
              (std::vector<std::string>{"plan of 5", "0 a>T", "1 d>a", "2 c>d", "3 b>c failed",
                                        "4 T>b failed", "back 2 d>c", "back 1 a>d",
                                        "back 0 T>a"}));
    EXPECT_EQ(Snapshot(d), before);
    const FileList& f = state.files;
    EXPECT_EQ(f.names, (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(f.failures.ToVector(), (std::vector<RowIssue>{Is(RowProblem::TargetHeld, 1),
                                                 Is(RowProblem::PermissionDenied),
                                                 Is(RowProblem::CycleUndone, 1),
                                                 Is(RowProblem::CycleUndone, 1)}));
    EXPECT_EQ(FailureText(f.failures[2]), "已恢复原名：第 2 行无法更名，互换名称未能完成");
    EXPECT_EQ(state.undo.names, (std::vector<std::string>{"", "", "", ""}));
}

TEST(RenameExecutorTest, ObserverThatCannotRecordThePlanStopsTheBatch)
{
    TempDir d;
    WriteFile(d.file("a"), "a");
    AppState state;
    AppendRow(state, "a", d.folder());
    state.files.newNames.back() = "b";
    AppendRow(state, "same", d.folder());
    state.files.newNames.back() = "same";
    struct Refusing : RenameObserver {
        int moves = 0;
        bool BatchPlanned(const RenamePlan&) override { return false; }
        void MoveDone(std::size_t, const RenameMove&, int) override { ++moves; }
    } observer;
    EXPECT_EQ(RenameAll(state.files, state.undo, {}, SystemRenameCalls(),
                        RenameOptions{false, &observer}),
              1);  // the unchanged row
    EXPECT_EQ(observer.moves, 0);
    EXPECT_EQ(Snapshot(d), (std::map<std::string, std::string>{{"a", "a"}}));
    EXPECT_EQ(state.files.failures[0], Is(RowProblem::Cancelled));
}

// A folder on a case-insensitive file system (vfat, exFAT, CIFS), as Linux behaves there:
// a name "exists" when any entry equals it ignoring case, the file being renamed included,
// and a plain rename between two spellings of one file succeeds without doing anything.
class CaseInsensitiveCalls : public RenameCalls {
public:
    explicit CaseInsensitiveCalls(std::string folder) : folder_(std::move(folder)) {}
    std::vector<std::string> log;

    int RenameNoReplace(int fd, const char* from, const char* to) override
    {
        log.push_back(std::string(from) + ">" + to);
        if (ExistsIgnoringCase(to))
            return EEXIST;
        return RenameCalls::RenameNoReplace(fd, from, to);
    }
    int Rename(int fd, const char* from, const char* to) override
    {
        if (strcasecmp(from, to) == 0)
            return 0;
        return RenameCalls::Rename(fd, from, to);
    }

private:
    bool ExistsIgnoringCase(const char* name) const
    {
        for (const auto& e : std::filesystem::directory_iterator(folder_))
            if (strcasecmp(e.path().filename().c_str(), name) == 0)
                return true;
        return false;
    }
    std::string folder_;
};

TEST(CaseInsensitiveFolderTest, CaseOnlyChangesGoThroughATemporaryName)
{
    for (const bool ordered : {false, true}) {
        TempDir d;
        WriteFile(d.file("song.mp3"), "song");
        WriteFile(d.file("README"), "readme");
        WriteFile(d.file("other"), "other");
        AppState state;
        AppendRow(state, "song.mp3", d.folder());
        state.files.newNames.back() = "SONG.MP3";
        AppendRow(state, "README", d.folder());
        state.files.newNames.back() = "readme";
        AppendRow(state, "other", d.folder());
        state.files.newNames.back() = "Song.mp3";  // taken, ignoring case, until the end
        CaseInsensitiveCalls calls(d.folder());

        // The file system itself refuses the direct way.
        {
            FolderRenamer direct(calls);
            EXPECT_EQ(direct.Rename(d.folder(), "song.mp3", "SONG.MP3"), EEXIST);
        }
        calls.log.clear();
        EXPECT_EQ(RenameAll(state.files, state.undo, {}, calls, RenameOptions{ordered, nullptr}), 2)
            << ordered;
        EXPECT_EQ(Snapshot(d), (std::map<std::string, std::string>{
                                   {"SONG.MP3", "song"}, {"readme", "readme"}, {"other", "other"}}))
            << ordered;
        EXPECT_EQ(state.files.failures[2], Is(RowProblem::TargetExists)) << ordered;
        ASSERT_GE(calls.log.size(), 2u);
        EXPECT_EQ(Brief(calls.log[0].substr(calls.log[0].find('>') + 1)), "T");

        EXPECT_EQ(UndoLastRename(state.files, state.undo, {}, calls), 2) << ordered;
        EXPECT_EQ(Snapshot(d), (std::map<std::string, std::string>{
                                   {"song.mp3", "song"}, {"README", "readme"}, {"other", "other"}}))
            << ordered;
    }
}

// Refuses RENAME_NOREPLACE and hard links, as CIFS without Unix extensions does.
class NoFlagNoLinkCalls : public RenameCalls {
public:
    std::vector<std::string> log;
    int RenameNoReplace(int, const char*, const char*) override
    {
        log.push_back("renameat2");
        return EINVAL;
    }
    int Link(int, const char*, const char*) override
    {
        log.push_back("link");
        return EPERM;
    }
    int Rename(int fd, const char* from, const char* to) override
    {
        log.push_back("rename");
        return RenameCalls::Rename(fd, from, to);
    }
};

TEST(NoReplaceFallbackTest, CheckThenRenameWhereNeitherTheFlagNorLinksWork)
{
    TempDir d;
    WriteFile(d.file("a"), "A");
    WriteFile(d.file("c"), "C");
    WriteFile(d.file("taken"), "T");
    NoFlagNoLinkCalls calls;
    FolderRenamer renamer(calls);
    EXPECT_EQ(renamer.Rename(d.folder(), "a", "b"), 0);
    EXPECT_EQ(calls.log, (std::vector<std::string>{"renameat2", "link", "rename"}));
    // The folder's refusals are remembered; an existing target is never replaced.
    EXPECT_EQ(renamer.Rename(d.folder(), "b", "taken"), EEXIST);
    EXPECT_EQ(renamer.Rename(d.folder(), "c", "d"), 0);
    EXPECT_EQ(calls.log, (std::vector<std::string>{"renameat2", "link", "rename", "rename"}));
    EXPECT_EQ(Snapshot(d),
              (std::map<std::string, std::string>{{"b", "A"}, {"d", "C"}, {"taken", "T"}}));
}

// Undo of a batch in row order runs in reverse row order: a chained batch (a to c, then b
// to a) comes back completely.
TEST(UndoOrderTest, ChainedBatchInRowOrderUndoesInReverse)
{
    TempDir d;
    WriteFile(d.file("a"), "A");
    WriteFile(d.file("b"), "B");
    AppState state;
    AppendRow(state, "a", d.folder());
    state.files.newNames.back() = "c";
    AppendRow(state, "b", d.folder());
    state.files.newNames.back() = "a";
    ScriptedCalls calls;
    ASSERT_EQ(RenameAll(state.files, state.undo, {}, calls), 2);
    calls.log.clear();
    std::vector<int> progress;
    EXPECT_EQ(UndoLastRename(state.files, state.undo, [&](int b) { progress.push_back(b); }, calls),
              2);
    EXPECT_EQ(calls.log, (std::vector<std::string>{"a>b", "c>a"}));
    EXPECT_EQ(progress, (std::vector<int>{10, 20}));
    EXPECT_EQ(Snapshot(d), (std::map<std::string, std::string>{{"a", "A"}, {"b", "B"}}));
}

}  // namespace

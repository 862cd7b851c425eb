// The rename batch and its undo, on real files in a temporary folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "TestUtil.h"
#include "session/AppState.h"
#include "platform/FileSystem.h"
#include "rename/RenameBatch.h"
#include "rename/Undo.h"

using testutil::Exists;
using testutil::ReadFile;
using testutil::TempDir;
using testutil::WriteFile;

namespace {

// Every entry under a folder: relative path -> content, or "<dir>" for a folder.
std::map<std::string, std::string> Snapshot(const std::filesystem::path& root)
{
    std::map<std::string, std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
        const std::string rel = std::filesystem::relative(e.path(), root).string();
        out[rel] = e.is_directory() ? "<dir>" : ReadFile(e.path().string());
    }
    return out;
}

// A folder of real files, rows pointing at them, and the program state around them.
class RenameTest : public ::testing::Test {
protected:
    // Creates the file (its content is its own name, so a move is visible) and its row.
    void AddRow(const std::string& name, const std::string& newName)
    {
        WriteFile(dir.file(name), "content of " + name);
        AddRowOnly(name, newName);
    }
    void AddRowOnly(const std::string& name, const std::string& newName)
    {
        AppendRow(state, name, dir.folder());
        state.files.newNames.back() = newName;
    }
    int Rename(std::vector<int>* progress = nullptr)
    {
        return RenameAll(state.files, state.undo, [&](int blocks) {
            if (progress)
                progress->push_back(blocks);
        });
    }

    TempDir dir;
    AppState state;
};

// Records the system calls and can make chosen ones fail, to show what a real folder here
// cannot: the tests run as root, and the local file systems all accept RENAME_NOREPLACE.
class ScriptedCalls : public RenameCalls {
public:
    std::function<int(const std::string& from, const std::string& to)> failRenameNoReplace;
    std::function<int(const std::string& name)> failUnlink;
    std::vector<std::string> log;

    int RenameNoReplace(int fd, const char* from, const char* to) override
    {
        log.push_back("renameat2");
        if (failRenameNoReplace)
            if (int err = failRenameNoReplace(from, to))
                return err;
        return RenameCalls::RenameNoReplace(fd, from, to);
    }
    int Rename(int fd, const char* from, const char* to) override
    {
        log.push_back("rename");
        return RenameCalls::Rename(fd, from, to);
    }
    int Link(int fd, const char* from, const char* to) override
    {
        log.push_back("link");
        return RenameCalls::Link(fd, from, to);
    }
    int Unlink(int fd, const char* name) override
    {
        log.push_back(std::string("unlink ") + name);
        if (failUnlink)
            if (int err = failUnlink(name))
                return err;
        return RenameCalls::Unlink(fd, name);
    }
};

TEST_F(RenameTest, TargetTakenByAnotherRowFailsThatRowOnly)
{
    AddRow("a.txt", "b.txt");
    AddRow("b.txt", "c.txt");

    EXPECT_EQ(Rename(), 1);

    EXPECT_EQ(ReadFile(dir.file("a.txt")), "content of a.txt");
    EXPECT_EQ(ReadFile(dir.file("c.txt")), "content of b.txt");
    EXPECT_FALSE(Exists(dir.file("b.txt")));

    const FileList& f = state.files;
    EXPECT_EQ(f.names, (std::vector<std::string>{"a.txt", "c.txt"}));
    EXPECT_EQ(f.ShownNewName(0), "b.txt");
    EXPECT_EQ(f.ShownNewName(1), "");
    EXPECT_EQ(f.RenameStateTexts(), (std::vector<std::string>{"更名失败", "更名成功"}));
    EXPECT_EQ(f.stateIcons, (std::vector<StateIcon>{StateIcon::Failed, StateIcon::Ok}));
    EXPECT_EQ(state.undo.names, (std::vector<std::string>{"", "b.txt"}));

    const BatchSummary s = BatchSummaryText(BatchKind::Rename, f.count(), 1);
    EXPECT_EQ(s.text, "文件总数：2 个文件\r\n\r\n1 个文件更名成功！\r\n1 个文件更名失败！");
    EXPECT_EQ(s.icon, 48);
    EXPECT_EQ(s.title, "Tavrel-Quillon V2.0");
}

TEST_F(RenameTest, FullBatchThenFullUndo)
{
    AddRow("one.txt", "1.txt");
    AddRow("two.txt", "2.txt");
    AddRow("three.txt", "3.txt");

    std::vector<int> progress;
    ASSERT_EQ(Rename(&progress), 3);
    EXPECT_EQ(progress.back(), 20);
    EXPECT_EQ(ProgressBlocks(3), "■■■");
    EXPECT_EQ(ProgressBlocks(0), "");
    EXPECT_EQ(Snapshot(dir.path()),
              (std::map<std::string, std::string>{{"1.txt", "content of one.txt"},
                                                  {"2.txt", "content of two.txt"},
                                                  {"3.txt", "content of three.txt"}}));
    EXPECT_EQ(state.files.names, (std::vector<std::string>{"1.txt", "2.txt", "3.txt"}));
    const BatchSummary done = BatchSummaryText(BatchKind::Rename, 3, 3);
    EXPECT_EQ(done.text, "文件更名完毕！");
    EXPECT_EQ(done.icon, 64);

    ASSERT_EQ(UndoLastRename(state.files, state.undo), 3);
    EXPECT_EQ(Snapshot(dir.path()),
              (std::map<std::string, std::string>{{"one.txt", "content of one.txt"},
                                                  {"two.txt", "content of two.txt"},
                                                  {"three.txt", "content of three.txt"}}));
    EXPECT_EQ(state.files.names, (std::vector<std::string>{"one.txt", "two.txt", "three.txt"}));
    EXPECT_EQ(state.files.RenameStateTexts(),
              (std::vector<std::string>{"撤消成功", "撤消成功", "撤消成功"}));
    EXPECT_EQ(state.files.newNames, (std::vector<std::string>{"1.txt", "2.txt", "3.txt"}));
    EXPECT_EQ(BatchSummaryText(BatchKind::Undo, 3, 3).text, "上一次的操作已经成功撤消！");

    // The restored names can be renamed again.
    EXPECT_EQ(Rename(), 3);
    EXPECT_TRUE(Exists(dir.file("2.txt")));
}

TEST(BatchProgressTest, BlocksGrowWithEveryTwentiethOfTheRows)
{
    struct Case {
        int rows;
        std::vector<int> blocks;
    };
    const std::vector<Case> cases = {
        {0, {}},
        {1, {20}},
        {3, {6, 13, 20}},
        {7, {2, 5, 8, 11, 14, 17, 20}},
        {20, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
        {41, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
    };
    for (const Case& c : cases) {
        // Rows whose new name is their name: renamed without a file operation.
        FileList files;
        UndoRecord undo;
        for (int r = 0; r < c.rows; ++r) {
            files.AppendRow("f" + std::to_string(r), "/nonexistent/");
            files.newNames.back() = files.names.back();
        }
        std::vector<int> seen;
        const int renamed = RenameAll(files, undo, [&](int b) { seen.push_back(b); });
        EXPECT_EQ(renamed, c.rows);
        EXPECT_EQ(seen, c.blocks) << c.rows << " rows";

        seen.clear();
        EXPECT_EQ(UndoLastRename(files, undo, [&](int b) { seen.push_back(b); }), c.rows);
        EXPECT_EQ(seen, c.blocks) << c.rows << " rows, undo";
    }
}

TEST_F(RenameTest, UndoRecordHoldsOneEntryPerRowOfTheLatestBatch)
{
    for (int r = 0; r < 120; ++r)
        AddRow("old" + std::to_string(r), "new" + std::to_string(r));
    state.undo.names.assign(200, "stale.txt");  // the longer record of an earlier batch

    ASSERT_EQ(Rename(), 120);
    ASSERT_EQ(state.undo.names.size(), 120u);
    for (int r = 0; r < 120; ++r)
        EXPECT_EQ(state.undo.names[r], "old" + std::to_string(r));

    ASSERT_EQ(UndoLastRename(state.files, state.undo), 120);
    for (int r = 0; r < 120; ++r)
        EXPECT_EQ(ReadFile(dir.file("old" + std::to_string(r))),
                  "content of old" + std::to_string(r));
    EXPECT_EQ(Snapshot(dir.path()).size(), 120u);
}

TEST_F(RenameTest, RowThatFailsInTheLatestBatchHasNothingToUndo)
{
    AddRow("a", "b");
    ASSERT_EQ(Rename(), 1);
    // The second batch fails for the row: undo must not bring back the first batch's name.
    state.files.newNames[0] = "c";
    WriteFile(dir.file("c"), "in the way");
    ASSERT_EQ(Rename(), 0);
    EXPECT_EQ(state.undo.names, std::vector<std::string>{""});
    EXPECT_EQ(UndoLastRename(state.files, state.undo), 0);
    EXPECT_EQ(Snapshot(dir.path()),
              (std::map<std::string, std::string>{{"b", "content of a"}, {"c", "in the way"}}));
}

// A row added after the batch (the record is shorter than the list) has nothing to undo;
// the batch's rows go back all the same.
TEST_F(RenameTest, RowAddedAfterTheBatchHasNothingToUndo)
{
    AddRow("a.txt", "x.txt");
    AddRow("b.txt", "y.txt");
    ASSERT_EQ(Rename(), 2);
    AddRow("c.txt", "z.txt");
    ASSERT_EQ(state.undo.names.size(), 2u);
    EXPECT_EQ(UndoLastRename(state.files, state.undo), 2);
    EXPECT_EQ(Snapshot(dir.path()), (std::map<std::string, std::string>{{"a.txt", "content of a.txt"},
                                                                       {"b.txt", "content of b.txt"},
                                                                       {"c.txt", "content of c.txt"}}));
    EXPECT_EQ(state.files.names, (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
    EXPECT_EQ(state.files.failures[2].problem, RowProblem::NothingToUndo);
}

TEST_F(RenameTest, UndoSkipsTheRowThatFailed)
{
    AddRow("a.txt", "x.txt");
    AddRow("b.txt", "taken.txt");
    AddRow("c.txt", "z.txt");
    WriteFile(dir.file("taken.txt"), "someone else's");
    ASSERT_EQ(Rename(), 2);

    ScriptedCalls calls;
    std::vector<int> progress;
    const int undone = UndoLastRename(
        state.files, state.undo, [&](int b) { progress.push_back(b); }, calls);
    EXPECT_EQ(undone, 2);
    EXPECT_EQ(calls.log, (std::vector<std::string>{"renameat2", "renameat2"}));
    EXPECT_EQ(progress, (std::vector<int>{6, 13, 20}));
    EXPECT_EQ(Snapshot(dir.path()),
              (std::map<std::string, std::string>{{"a.txt", "content of a.txt"},
                                                  {"b.txt", "content of b.txt"},
                                                  {"c.txt", "content of c.txt"},
                                                  {"taken.txt", "someone else's"}}));
    EXPECT_EQ(state.files.RenameStateTexts(),
              (std::vector<std::string>{"撤消成功", "撤消失败", "撤消成功"}));
    EXPECT_EQ(state.files.stateIcons,
              (std::vector<StateIcon>{StateIcon::Ok, StateIcon::Failed, StateIcon::Ok}));
    const BatchSummary s = BatchSummaryText(BatchKind::Undo, 3, undone);
    EXPECT_EQ(s.text, "文件总数：3 个文件\r\n\r\n2 个文件撤消成功！\r\n1 个文件撤消失败！");
    EXPECT_EQ(s.icon, 48);
}

// Each case prepares the folder so that row 0 (file "a.txt") cannot be renamed to its new
// name. The row must fail and the folder must be exactly as it was before the batch.
TEST_F(RenameTest, RowsThatCannotBeRenamedFailWithoutChangingTheFolder)
{
    struct Case {
        const char* what;
        std::string newName;
        std::function<void(TempDir&)> prepare;
    };
    const auto none = [](TempDir&) {};
    const auto subFolder = [](TempDir& d) { std::filesystem::create_directory(d.file("sub")); };
    const std::vector<Case> cases = {
        {"target exists", "b.txt", [](TempDir& d) { WriteFile(d.file("b.txt"), "keep me"); }},
        {"target is a dangling link", "link",
         [](TempDir& d) { ASSERT_EQ(symlink("nowhere", d.file("link").c_str()), 0); }},
        {"target is a folder", "sub", subFolder},
        {"empty new name", "", none},
        {"dot", ".", none},
        {"dot dot", "..", none},
        // Without the check the file would move into the sub-folder.
        {"slash", "sub/a.txt", subFolder},
        // Without the check the C string would end at the NUL and name "x".
        {"NUL byte", std::string("x\0y", 3), none},
    };
    for (const Case& c : cases) {
        TempDir d;
        WriteFile(d.file("a.txt"), "original");
        c.prepare(d);
        const auto before = Snapshot(d.path());

        FileList files;
        UndoRecord undo;
        files.AppendRow("a.txt", d.folder());
        files.newNames[0] = c.newName;
        EXPECT_EQ(RenameAll(files, undo), 0) << c.what;
        EXPECT_EQ(Snapshot(d.path()), before) << c.what;
        EXPECT_EQ(files.names[0], "a.txt") << c.what;
        EXPECT_EQ(files.ShownNewName(0), c.newName) << c.what;
        EXPECT_EQ(files.stateIcons[0], StateIcon::Failed) << c.what;
        EXPECT_EQ(undo.names, std::vector<std::string>{""}) << c.what;
    }
}

TEST_F(RenameTest, RowsWhoseFileChangedSinceListingFail)
{
    AddRowOnly("missing.txt", "m2.txt");            // never existed
    AddRowOnly("nowafolder", "renamedfolder");      // a folder took the name
    std::filesystem::create_directory(dir.file("nowafolder"));
    WriteFile(dir.file("nowafolder/inside"), "inside");
    AddRow("ok.txt", "ok2.txt");
    AppendRow(state, "gone.txt", dir.folder() + "vanished/");  // its folder is gone
    state.files.newNames.back() = "gone2.txt";

    EXPECT_EQ(Rename(), 1);
    EXPECT_EQ(Snapshot(dir.path()),
              (std::map<std::string, std::string>{{"nowafolder", "<dir>"},
                                                  {"nowafolder/inside", "inside"},
                                                  {"ok2.txt", "content of ok.txt"}}));
    EXPECT_EQ(state.files.RenameStateTexts(),
              (std::vector<std::string>{"更名失败", "更名失败", "更名成功", "更名失败"}));
}

TEST_F(RenameTest, RowsFromSeveralFoldersRenameEachInItsOwn)
{
    TempDir other;
    WriteFile(other.file("a.txt"), "other a");
    WriteFile(other.file("c.txt"), "other c");
    AddRow("a.txt", "x.txt");
    AppendRow(state, "a.txt", other.folder());
    state.files.newNames.back() = "y.txt";
    AppendRow(state, "a.txt", dir.folder() + "gone/");
    state.files.newNames.back() = "w.txt";
    AddRow("b.txt", "z.txt");
    AppendRow(state, "c.txt", other.folder());
    state.files.newNames.back() = "x.txt";  // free in `other`, taken in `dir`

    EXPECT_EQ(Rename(), 4);
    EXPECT_EQ(Snapshot(dir.path()),
              (std::map<std::string, std::string>{{"x.txt", "content of a.txt"},
                                                  {"z.txt", "content of b.txt"}}));
    EXPECT_EQ(Snapshot(other.path()),
              (std::map<std::string, std::string>{{"y.txt", "other a"}, {"x.txt", "other c"}}));
    EXPECT_EQ(state.files.RenameStateTexts(),
              (std::vector<std::string>{"更名成功", "更名成功", "更名失败", "更名成功", "更名成功"}));
}

TEST_F(RenameTest, TwoRowsWithTheSameNewNameRenameOnlyTheFirst)
{
    AddRow("a.txt", "same.txt");
    AddRow("b.txt", "same.txt");
    EXPECT_EQ(Rename(), 1);
    EXPECT_EQ(ReadFile(dir.file("same.txt")), "content of a.txt");
    EXPECT_EQ(ReadFile(dir.file("b.txt")), "content of b.txt");
    EXPECT_EQ(state.undo.names, (std::vector<std::string>{"a.txt", ""}));
}

TEST_F(RenameTest, UnchangedNameCountsAsRenamedWithoutTouchingTheDisk)
{
    // No file at all: a file operation would fail, so success shows none was made.
    AddRowOnly("stay.txt", "stay.txt");
    ScriptedCalls calls;
    EXPECT_EQ(RenameAll(state.files, state.undo, {}, calls), 1);
    EXPECT_TRUE(calls.log.empty());
    // Counted as done, and the row says its name did not change.
    EXPECT_EQ(state.files.renameStates[0], RenameState::Unchanged);
    EXPECT_EQ(state.files.RenameStateTexts(), std::vector<std::string>{"未改变"});
    EXPECT_EQ(state.undo.names, std::vector<std::string>{"stay.txt"});
    EXPECT_EQ(UndoLastRename(state.files, state.undo, {}, calls), 1);
    EXPECT_TRUE(calls.log.empty());
}

TEST_F(RenameTest, NamesThatAreNotUtf8KeepTheirBytes)
{
    const std::string latin1 = "caf\xe9.txt";  // Latin-1 bytes as an old system wrote them
    const std::string broken = "\xff\xfe\xc0.txt";
    AddRow(latin1, broken);
    ASSERT_EQ(Rename(), 1);
    EXPECT_EQ(ReadFile(dir.file(broken)), "content of " + latin1);
    EXPECT_FALSE(Exists(dir.file(latin1)));
    ASSERT_EQ(UndoLastRename(state.files, state.undo), 1);
    EXPECT_EQ(Snapshot(dir.path()),
              (std::map<std::string, std::string>{{latin1, "content of " + latin1}}));
}

TEST_F(RenameTest, ReadOnlyFolderFailsItsRowsOnly)
{
    TempDir locked;
    WriteFile(locked.file("l.txt"), "locked");
    AddRow("a.txt", "a2.txt");
    AppendRow(state, "l.txt", locked.folder());
    state.files.newNames.back() = "l2.txt";
    AddRow("b.txt", "b2.txt");

    ScriptedCalls calls;
    calls.failRenameNoReplace = [&](const std::string& from, const std::string&) {
        return from == "l.txt" ? EACCES : 0;
    };
    EXPECT_EQ(RenameAll(state.files, state.undo, {}, calls), 2);
    EXPECT_EQ(state.files.names, (std::vector<std::string>{"a2.txt", "l.txt", "b2.txt"}));
    EXPECT_EQ(ReadFile(locked.file("l.txt")), "locked");
    EXPECT_EQ(state.undo.names, (std::vector<std::string>{"a.txt", "", "b.txt"}));

    // The folder of the first row turns read-only before the undo.
    calls.failRenameNoReplace = [&](const std::string& from, const std::string&) {
        return from == "a2.txt" ? EACCES : 0;
    };
    EXPECT_EQ(UndoLastRename(state.files, state.undo, {}, calls), 1);
    EXPECT_EQ(state.files.names, (std::vector<std::string>{"a2.txt", "l.txt", "b.txt"}));
    EXPECT_EQ(state.files.RenameStateTexts(),
              (std::vector<std::string>{"撤消失败", "撤消失败", "撤消成功"}));
}

TEST_F(RenameTest, UndoFollowsRowsRemovedAndAppendedAfterTheBatch)
{
    AddRow("a", "x");
    AddRow("b", "y");
    AddRow("c", "z");
    ASSERT_EQ(Rename(), 3);

    // Without the record following the rows, row 1 (now z) would be renamed to "b".
    RemoveRows(state, std::vector<char>{0, 1, 0});
    AddRow("later", "later2");
    ASSERT_EQ(state.files.names, (std::vector<std::string>{"x", "z", "later"}));

    EXPECT_EQ(UndoLastRename(state.files, state.undo), 2);
    EXPECT_EQ(Snapshot(dir.path()),
              (std::map<std::string, std::string>{{"a", "content of a"},
                                                  {"y", "content of b"},
                                                  {"c", "content of c"},
                                                  {"later", "content of later"}}));
    EXPECT_EQ(state.files.RenameStateTexts(),
              (std::vector<std::string>{"撤消成功", "撤消成功", "撤消失败"}));
}

TEST_F(RenameTest, UndoNeverOverwritesAFileThatTookTheOldName)
{
    AddRow("a", "x");
    ASSERT_EQ(Rename(), 1);
    WriteFile(dir.file("a"), "newcomer");
    EXPECT_EQ(UndoLastRename(state.files, state.undo), 0);
    EXPECT_EQ(ReadFile(dir.file("a")), "newcomer");
    EXPECT_EQ(ReadFile(dir.file("x")), "content of a");
    EXPECT_EQ(state.files.names[0], "x");
}

TEST_F(RenameTest, UndoWithoutRecordTouchesNothing)
{
    AddRow("a", "x");
    ScriptedCalls calls;
    EXPECT_EQ(UndoLastRename(state.files, state.undo, {}, calls), 0);
    EXPECT_TRUE(calls.log.empty());
    EXPECT_EQ(state.files.renameStates[0], RenameState::UndoFailed);
}

// Where the file system refuses RENAME_NOREPLACE, a hard link and an unlink take its place
// and still never replace a file.
TEST(NoReplaceFallbackTest, LinkAndUnlinkStandInForTheFlag)
{
    for (const int refusal : {EINVAL, ENOSYS}) {
        TempDir d;
        WriteFile(d.file("a"), "A");
        WriteFile(d.file("taken"), "T");
        ScriptedCalls calls;
        calls.failRenameNoReplace = [&](const std::string&, const std::string&) { return refusal; };

        FolderRenamer renamer(calls);
        EXPECT_EQ(renamer.Rename(d.folder(), "a", "b"), 0);
        EXPECT_EQ(calls.log, (std::vector<std::string>{"renameat2", "link", "unlink a"}));
        EXPECT_EQ(renamer.Rename(d.folder(), "b", "taken"), EEXIST);
        EXPECT_EQ(Snapshot(d.path()),
                  (std::map<std::string, std::string>{{"b", "A"}, {"taken", "T"}}));
        struct stat st;
        ASSERT_EQ(stat(d.file("b").c_str(), &st), 0);
        EXPECT_EQ(st.st_nlink, 1u);
    }
}

TEST(NoReplaceFallbackTest, FailedUnlinkTakesTheNewNameBack)
{
    TempDir d;
    WriteFile(d.file("a"), "A");
    ScriptedCalls calls;
    calls.failRenameNoReplace = [](const std::string&, const std::string&) { return EINVAL; };
    calls.failUnlink = [](const std::string& name) { return name == "a" ? EACCES : 0; };
    FolderRenamer renamer(calls);
    EXPECT_EQ(renamer.Rename(d.folder(), "a", "b"), EACCES);
    EXPECT_EQ(calls.log, (std::vector<std::string>{"renameat2", "link", "unlink a", "unlink b"}));
    EXPECT_EQ(Snapshot(d.path()), (std::map<std::string, std::string>{{"a", "A"}}));
}

// A case-insensitive file system reports the case-only new name as existing, because it
// is the file itself; there a plain rename(2) "succeeds" without changing anything (the
// kernel sees the same file under both names). So the single rename never falls back to a
// plain rename: it reports EEXIST and leaves the folder alone, and the rename plan takes a
// case-only change through a temporary name instead. A hard link stands in for "the same
// file under both names" here.
TEST(CaseOnlyRenameTest, ACaseVariantThatExistsIsNeverRenamedOverPlainly)
{
    struct Case {
        const char* what;
        std::string target;
        bool hardLink;  // the target is the same file as "a.txt"
    };
    const std::vector<Case> cases = {
        {"case variant, same file", "A.TXT", true},
        {"case variant, another file", "A.TXT", false},
        {"other name, same file", "b.txt", true},
    };
    for (const Case& c : cases) {
        TempDir d;
        WriteFile(d.file("a.txt"), "mine");
        if (c.hardLink)
            ASSERT_EQ(link(d.file("a.txt").c_str(), d.file(c.target).c_str()), 0);
        else
            WriteFile(d.file(c.target), "other");
        const auto before = Snapshot(d.path());
        ScriptedCalls calls;
        FolderRenamer renamer(calls);
        EXPECT_EQ(renamer.Rename(d.folder(), "a.txt", c.target), EEXIST) << c.what;
        EXPECT_EQ(calls.log, std::vector<std::string>{"renameat2"}) << c.what;
        EXPECT_EQ(Snapshot(d.path()), before) << c.what;
    }
}

TEST(RenameInFolderTest, CaseOnlyChangeOnThisFileSystem)
{
    TempDir d;
    WriteFile(d.file("song.mp3"), "x");
    FolderRenamer renamer(SystemRenameCalls());
    EXPECT_TRUE(RenameInFolder(renamer, d.folder(), "song.mp3", "SONG.MP3"));
    EXPECT_EQ(Snapshot(d.path()), (std::map<std::string, std::string>{{"SONG.MP3", "x"}}));
}

}  // namespace

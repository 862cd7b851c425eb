// What a batch must never do: move a file without its journal, rename in a folder other
// than the one its rows were listed from, or declare itself ended before its renames are
// on the disk. Real files in temporary folders; the failures a root test process cannot
// meet on a real disk (a full disk, a failing flush) come through the seams for them.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "TestUtil.h"
#include "session/AppState.h"
#include "session/FolderListing.h"
#include "rename/Journal.h"
#include "rename/JournalObserver.h"
#include "session/JournalledRename.h"
#include "session/RowOrder.h"
#include "rename/RenameBatch.h"

using testutil::Files;
using testutil::ReadFile;
using testutil::Snapshot;
using testutil::TempDir;
using testutil::WriteFile;

namespace {

// Rows "a.txt" and "b.txt" of `dir`, listed as the folder command lists them, to become
// "x-a.txt" and "x-b.txt".
void AddTwoRows(AppState& state, const TempDir& dir)
{
    WriteFile(dir.file("a.txt"), "A");
    WriteFile(dir.file("b.txt"), "B");
    ASSERT_EQ(AddFolderFiles(state, dir.folder()), 2);
    state.files.newNames = {"x-a.txt", "x-b.txt"};
}

// ---- A batch never runs without its journal -------------------------------------------

enum class Blocked { FileInPlace, FileAbove, NoFolderAtAll };

struct UnusableJournal {
    const char* title;
    Blocked how;
    int error;
    const char* reasonNames;  // the path the message names as not a folder ("" for none)
};

void PrintTo(const UnusableJournal& c, std::ostream* os) { *os << c.title; }

class UnusableJournalTest : public ::testing::TestWithParam<UnusableJournal> {
protected:
    // The journal folder the case gives, made unusable on the disk.
    std::string JournalFolder()
    {
        switch (GetParam().how) {
        case Blocked::FileInPlace:
            WriteFile(states.file("journal"), "not a folder");
            return states.folder() + "journal/";
        case Blocked::FileAbove:
            WriteFile(states.file("state"), "not a folder");
            return states.folder() + "state/tavrel-quillon/";
        case Blocked::NoFolderAtAll: return {};
        }
        return {};
    }
    TempDir dir, states;
};

// Neither the rename nor the undo of the last batch starts: no file moves, the list's
// rows and the undo record stay as they were, and the message names the folder and why.
TEST_P(UnusableJournalTest, NeitherRenameNorUndoStarts)
{
    const UnusableJournal& c = GetParam();
    AppState state;
    AddTwoRows(state, dir);
    const Files before = Snapshot(dir.path());
    state.undo.names = {"earlier-a.txt", "earlier-b.txt"};  // a batch before this one
    state.undo.journalId = "7";
    state.journalFolder = JournalFolder();
    state.journalRequired = true;

    const JournalledBatch rename = RenameAllJournalled(state, true);
    EXPECT_FALSE(rename.started());
    EXPECT_EQ(rename.journalError, c.error);
    const JournalledBatch undo = UndoLastRenameJournalled(state);
    EXPECT_FALSE(undo.started());
    EXPECT_EQ(undo.journalError, c.error);

    EXPECT_EQ(Snapshot(dir.path()), before);
    EXPECT_EQ(state.files.names, (std::vector<std::string>{"a.txt", "b.txt"}));
    EXPECT_EQ(state.files.renameStates, std::vector<RenameState>(2, RenameState::None));
    EXPECT_FALSE(state.files.failures[0]);
    EXPECT_EQ(state.undo.names, (std::vector<std::string>{"earlier-a.txt", "earlier-b.txt"}));
    EXPECT_EQ(state.undo.journalId, "7");

    const std::string text = JournalRefusalText(BatchKind::Rename, state.journalFolder, rename.journalError);
    if (state.journalFolder.empty()) {
        EXPECT_EQ(text, "无法写入更名日志：没有状态文件夹（HOME 与 XDG_STATE_HOME 均未设置）。没有文件被更名。");
    } else {
        EXPECT_EQ(text, "无法写入更名日志（" + state.journalFolder + "）：" + states.folder() +
                            c.reasonNames + " 不是文件夹。没有文件被更名。");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnusableJournalTest,
    ::testing::Values(UnusableJournal{"FileInPlace", Blocked::FileInPlace, ENOTDIR, "journal"},
                      UnusableJournal{"FileAbove", Blocked::FileAbove, ENOTDIR, "state"},
                      UnusableJournal{"NoFolderAtAll", Blocked::NoFolderAtAll, ENOENT, ""}),
    [](const auto& info) { return std::string(info.param.title); });

// The journal's own writes, failing as a full disk or a failing disk makes them fail.
class FailingJournalOps : public FileOps {
public:
    int writeError = 0;
    int syncError = 0;
    std::int64_t Write(int fd, const char* data, std::size_t size) const override
    {
        if (writeError) {
            errno = writeError;
            return -1;
        }
        return FileOps::Write(fd, data, size);
    }
    bool Sync(int fd) const override
    {
        if (syncError) {
            errno = syncError;
            return false;
        }
        return FileOps::Sync(fd);
    }
};

// The plan cannot reach the disk: the batch stops before its first move, with the reason,
// and leaves no journal behind that recovery or the history would find.
TEST(JournalMustBegin, FailedWriteOrFlushOfThePlanStopsTheBatch)
{
    struct Case {
        const char* title;
        int writeError, syncError;
        const char* reason;
    };
    const Case cases[] = {
        {"full disk", ENOSPC, 0, "磁盘已满"},
        {"quota used up", EDQUOT, 0, "磁盘配额已用完"},
        {"flush fails", 0, EIO, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        TempDir dir, states;
        AppState state;
        AddTwoRows(state, dir);
        const Files before = Snapshot(dir.path());
        FailingJournalOps ops;
        ops.writeError = c.writeError;
        ops.syncError = c.syncError;
        JournalObserver journal(states.folder(), JournalKind::Rename, {}, ops);

        EXPECT_EQ(RenameAll(state.files, state.undo, {}, SystemRenameCalls(),
                            RenameOptions{false, &journal}),
                  0);
        EXPECT_EQ(Snapshot(dir.path()), before);
        const int error = c.writeError ? c.writeError : c.syncError;
        EXPECT_EQ(journal.error(), error);
        EXPECT_TRUE(journal.journalId().empty());
        EXPECT_TRUE(ReadAllJournals(states.folder()).empty());
        EXPECT_EQ(FindInterruptedBatches(states.folder()).size(), 0u);
        if (c.reason) {
            EXPECT_EQ(JournalRefusalText(BatchKind::Undo, "/j/", error),
                      std::string("无法写入更名日志（/j/）：") + c.reason + "。没有文件被撤消。");
        }
    }
}

// The words of the reasons the system gives when the journal's folder cannot be made or
// written (a read-only disk and a forbidden folder are not met by a test run as root).
TEST(JournalMustBegin, ReasonsInTheMessage)
{
    const std::pair<int, const char*> reasons[] = {
        {ENOSPC, "磁盘已满"}, {EROFS, "只读文件系统"}, {EACCES, "权限不足"}, {EPERM, "权限不足"}};
    for (const auto& [error, reason] : reasons)
        EXPECT_EQ(JournalRefusalText(BatchKind::Rename, "/s/tq/", error),
                  std::string("无法写入更名日志（/s/tq/）：") + reason + "。没有文件被更名。");
}

// Without a journal folder and without one being required (tests, benchmarks), the
// batch runs; a batch with nothing to move needs no journal and runs too.
TEST(JournalMustBegin, BatchesThatNeedNoJournalRun)
{
    TempDir dir, states;
    AppState state;
    AddTwoRows(state, dir);
    EXPECT_EQ(RenameAllJournalled(state, false).succeeded, 2);

    state.journalRequired = true;
    state.journalFolder = states.folder() + "missing-file/";
    WriteFile(states.file("missing-file"), "x");
    state.files.newNames = state.files.names;  // nothing to move
    const JournalledBatch same = RenameAllJournalled(state, false);
    EXPECT_TRUE(same.started());
    EXPECT_EQ(same.succeeded, 2);
}

// ---- The folder renamed is the folder that was listed ----------------------------------

enum class Swap { LinkToOther, NewFolderWithSameNames };

struct FolderSwap {
    const char* title;
    Swap swap;
    bool ordered;
    bool chosenFiles;  // the rows were added as files, not as a folder
};

void PrintTo(const FolderSwap& c, std::ostream* os) { *os << c.title; }

class FolderSwapTest : public ::testing::TestWithParam<FolderSwap> {
protected:
    void SetUp() override
    {
        std::filesystem::create_directory(root.path() / "chosen");
        std::filesystem::create_directory(root.path() / "other");
        for (const char* name : {"a.txt", "b.txt"})
            WriteFile((root.path() / "other" / name).string(), std::string("other ") + name);
        WriteFile((root.path() / "chosen" / "a.txt").string(), "A");
        WriteFile((root.path() / "chosen" / "b.txt").string(), "B");
        const std::string chosen = (root.path() / "chosen").string();
        if (GetParam().chosenFiles)
            ASSERT_EQ(AddChosenFiles(state, {chosen + "/a.txt", chosen + "/b.txt"}), 2);
        else
            ASSERT_EQ(AddFolderFiles(state, chosen + "/"), 2);
        state.files.newNames = {"x-a.txt", "x-b.txt"};
        state.journalFolder = journals.folder();
        state.journalRequired = true;
    }

    // What happens to the chosen folder between the plan and the first move.
    void Replace()
    {
        const auto chosen = root.path() / "chosen";
        std::filesystem::rename(chosen, root.path() / "chosen-moved-away");
        if (GetParam().swap == Swap::LinkToOther) {
            std::filesystem::create_directory_symlink(root.path() / "other", chosen);
        } else {
            std::filesystem::create_directory(chosen);
            WriteFile((chosen / "a.txt").string(), "new a");
            WriteFile((chosen / "b.txt").string(), "new b");
        }
    }

    std::uint64_t InodeOf(const std::filesystem::path& path)
    {
        struct stat st;
        EXPECT_EQ(stat(path.c_str(), &st), 0);
        return st.st_ino;
    }

    TempDir root, journals;
    AppState state;
};

// Nothing is renamed in the folder that took the chosen folder's place, whose names are
// the rows' names; every row fails with the reason, and no journal says a move was made
// or names a file of that folder.
TEST_P(FolderSwapTest, NothingIsRenamedInTheFolderPutInItsPlace)
{
    const FolderSwap& c = GetParam();
    const Files other = Snapshot(root.path() / "other");
    const Files movedAway{{"a.txt", "A"}, {"b.txt", "B"}};
    const JournalledBatch batch =
        RenameAllJournalled(state, c.ordered, {}, SystemRenameCalls(), [this] { Replace(); });

    EXPECT_TRUE(batch.started());
    EXPECT_EQ(batch.succeeded, 0);
    EXPECT_EQ(Snapshot(root.path() / "other"), other);
    EXPECT_EQ(Snapshot(root.path() / "chosen-moved-away"), movedAway);
    if (c.swap == Swap::NewFolderWithSameNames) {
        EXPECT_EQ(Snapshot(root.path() / "chosen"), (Files{{"a.txt", "new a"}, {"b.txt", "new b"}}));
    }
    for (std::size_t r = 0; r < 2; ++r) {
        EXPECT_EQ(state.files.renameStates[r], RenameState::RenameFailed);
        EXPECT_EQ(state.files.failures[r], RowIssue{RowProblem::FolderReplaced});
    }
    EXPECT_EQ(FailureText(state.files.failures[0]), "文件夹已被替换（不再是列出文件时的文件夹）");

    const std::uint64_t foreign[] = {InodeOf(root.path() / "chosen" / "a.txt"),
                                     InodeOf(root.path() / "chosen" / "b.txt")};
    for (const JournalBatch& journal : ReadAllJournals(journals.folder())) {
        EXPECT_TRUE(journal.complete);
        EXPECT_EQ(journal.RenamedCount(), 0);
        for (std::size_t k = 0; k < journal.moves.size(); ++k) {
            EXPECT_FALSE(journal.done[k]) << "move " << k;
            EXPECT_NE(journal.identities[k].inode, foreign[0]);
            EXPECT_NE(journal.identities[k].inode, foreign[1]);
        }
    }
}

// The undo of a batch is held to the same folder: its files moved away with the folder,
// the files of the folder now in its place keep their names.
TEST_P(FolderSwapTest, UndoRenamesNothingInTheFolderPutInItsPlace)
{
    const FolderSwap& c = GetParam();
    ASSERT_EQ(RenameAllJournalled(state, c.ordered).succeeded, 2);
    // The other folder holds the names the undo would move from.
    WriteFile((root.path() / "other" / "x-a.txt").string(), "other x-a");
    WriteFile((root.path() / "other" / "x-b.txt").string(), "other x-b");
    const Files other = Snapshot(root.path() / "other");

    const JournalledBatch undo =
        UndoLastRenameJournalled(state, {}, SystemRenameCalls(), [this] { Replace(); });

    EXPECT_TRUE(undo.started());
    EXPECT_EQ(undo.succeeded, 0);
    EXPECT_EQ(Snapshot(root.path() / "other"), other);
    EXPECT_EQ(Snapshot(root.path() / "chosen-moved-away"), (Files{{"x-a.txt", "A"}, {"x-b.txt", "B"}}));
    EXPECT_EQ(state.files.failures[1], RowIssue{RowProblem::FolderReplaced});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FolderSwapTest,
    ::testing::Values(FolderSwap{"LinkToOtherFolder", Swap::LinkToOther, false, false},
                      FolderSwap{"LinkToOtherFolderOrdered", Swap::LinkToOther, true, false},
                      FolderSwap{"NewFolderWithSameNames", Swap::NewFolderWithSameNames, false, false},
                      FolderSwap{"LinkToOtherFolderChosenFiles", Swap::LinkToOther, false, true}),
    [](const auto& info) { return std::string(info.param.title); });

// ---- The undo of the last batch moves only the batch's own files -------------------------

enum class ListChange { None, FirstRowRemoved, OrderReversed };

struct ReplacedFile {
    const char* title;
    int files;          // from 64 on, the undo lists the folder; below, it looks at each name
    ListChange change;  // what the list went through between the batch and its undo
};

void PrintTo(const ReplacedFile& c, std::ostream* os) { *os << c.title; }

class ReplacedFileTest : public ::testing::TestWithParam<ReplacedFile> {};

// Between the batch and the undo, file 2 is moved aside and another file put under the
// name the batch gave it, and file 1 is deleted: the stranger stays where it is, its row
// fails with the reason, and every other file of the list goes back; the undo's journal
// plans no move of the stranger. (File 2 stays on the disk: a file deleted outright may
// leave its inode number to the next file made, which then cannot be told from it.)
TEST_P(ReplacedFileTest, TheUndoLeavesAnotherFileUnderTheBatchsNameAlone)
{
    const ReplacedFile& c = GetParam();
    TempDir dir, journals;
    AppState state;
    auto name = [](char letter, int i) {
        char text[16];
        std::snprintf(text, sizeof text, "%c%03d.txt", letter, i);
        return std::string(text);
    };
    for (int i = 0; i < c.files; ++i)
        WriteFile(dir.file(name('f', i)), name('f', i));
    ASSERT_EQ(AddFolderFiles(state, dir.folder()), c.files);
    for (int r = 0; r < c.files; ++r)
        state.files.newNames[static_cast<std::size_t>(r)] = "g" + state.files.names[static_cast<std::size_t>(r)].substr(1);
    state.journalFolder = journals.folder();
    state.journalRequired = true;
    ASSERT_EQ(RenameAllJournalled(state, false).succeeded, c.files);

    int inList = c.files;
    if (c.change == ListChange::FirstRowRemoved) {
        std::vector<char> remove(static_cast<std::size_t>(c.files), 0);
        remove[0] = 1;  // file 0's row: its file keeps the batch's name
        RemoveRows(state, remove);
        --inList;
    } else if (c.change == ListChange::OrderReversed) {
        std::vector<std::uint32_t> order(static_cast<std::size_t>(c.files));
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = static_cast<std::uint32_t>(order.size() - 1 - i);
        ReorderRows(state, order);
    }
    ASSERT_EQ(rename(dir.file(name('g', 2)).c_str(), dir.file("aside.txt").c_str()), 0);
    WriteFile(dir.file(name('g', 2)), "stranger");
    ASSERT_EQ(unlink(dir.file(name('g', 1)).c_str()), 0);

    const JournalledBatch undo = UndoLastRenameJournalled(state);
    EXPECT_EQ(undo.succeeded, inList - 2);

    Files expected;
    for (int i = 0; i < c.files; ++i)
        expected[name('f', i)] = name('f', i);
    expected.erase(name('f', 1));
    expected.erase(name('f', 2));
    expected[name('g', 2)] = "stranger";
    expected["aside.txt"] = name('f', 2);
    if (c.change == ListChange::FirstRowRemoved) {
        expected.erase(name('f', 0));
        expected[name('g', 0)] = name('f', 0);
    }
    EXPECT_EQ(Snapshot(dir.path()), expected);
    for (int r = 0; r < inList; ++r) {
        const auto i = static_cast<std::size_t>(r);
        const std::string& now = state.files.names[i];
        if (now == name('g', 2)) {
            EXPECT_EQ(state.files.failures[i], RowIssue{RowProblem::FileReplaced}) << now;
            EXPECT_EQ(FailureText(state.files.failures[i]), "文件已被替换，跳过");
        } else if (now == name('g', 1)) {
            EXPECT_EQ(state.files.failures[i], RowIssue{RowProblem::SourceMissing}) << now;
        } else {
            EXPECT_EQ(now[0], 'f') << "row " << r;
            EXPECT_EQ(state.files.renameStates[i], RenameState::Undone) << now;
        }
    }
    const auto batches = ReadAllJournals(journals.folder());
    ASSERT_EQ(batches.size(), 2u);
    for (const JournalMove& move : batches.back().moves)
        EXPECT_NE(move.from, name('g', 2));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReplacedFileTest,
    ::testing::Values(ReplacedFile{"FewFiles", 5, ListChange::None},
                      ReplacedFile{"FolderListed", 80, ListChange::None},
                      ReplacedFile{"FirstRowRemoved", 80, ListChange::FirstRowRemoved},
                      ReplacedFile{"OrderReversed", 80, ListChange::OrderReversed},
                      ReplacedFile{"FewFilesOrderReversed", 5, ListChange::OrderReversed}),
    [](const auto& info) { return std::string(info.param.title); });

// A folder given as a link by the user is the folder the link leads to when its rows are
// added: renaming through it works.
TEST(ListedFolder, FolderChosenThroughALinkIsRenamedIn)
{
    TempDir root;
    std::filesystem::create_directory(root.path() / "real");
    std::filesystem::create_directory_symlink(root.path() / "real", root.path() / "link");
    WriteFile((root.path() / "real" / "a.txt").string(), "A");
    AppState state;
    ASSERT_EQ(AddFolderFiles(state, (root.path() / "link").string()), 1);
    state.files.newNames = {"b.txt"};
    EXPECT_EQ(RenameAllJournalled(state, false).succeeded, 1);
    EXPECT_EQ(Snapshot(root.path() / "real"), (Files{{"b.txt", "A"}}));
}

// ---- The renames are on the disk before the batch is declared over --------------------

// Records the renames and folder flushes, and the observer's end, in one sequence.
struct SyncLog : RenameCalls, RenameObserver {
    std::vector<std::string> events;
    std::string FolderOf(int fd)
    {
        char link[64], target[4096];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        const ssize_t n = readlink(link, target, sizeof target - 1);
        return n > 0 ? std::filesystem::path(std::string(target, static_cast<std::size_t>(n)))
                           .filename()
                           .string()
                     : "?";
    }
    int RenameNoReplace(int fd, const char* from, const char* to) override
    {
        const int err = RenameCalls::RenameNoReplace(fd, from, to);
        events.push_back(FolderOf(fd) + ": " + from + ">" + to + (err ? " failed" : ""));
        return err;
    }
    int SyncFolder(int fd) override
    {
        events.push_back("sync " + FolderOf(fd));
        return RenameCalls::SyncFolder(fd);
    }
    void BatchDone(const BatchOutcome&) override { events.push_back("end"); }
};

TEST(BatchEnd, EveryFolderRenamedInIsFlushedBeforeTheEnd)
{
    struct Case {
        const char* title;
        std::vector<std::pair<std::string, std::string>> rows;  // folder and name; new name "n-" + name
        std::vector<std::string> events;
    };
    const std::vector<Case> cases{
        {"one folder", {{"p", "a"}, {"p", "b"}}, {"p: a>n-a", "p: b>n-b", "sync p", "end"}},
        {"two folders, each flushed once after its last rename",
         {{"p", "a"}, {"q", "c"}, {"q", "d"}},
         {"p: a>n-a", "sync p", "q: c>n-c", "q: d>n-d", "sync q", "end"}},
        {"a folder where every rename failed is not flushed",
         {{"p", "a"}, {"q", "gone"}},
         {"p: a>n-a", "sync p", "q: gone>n-gone failed", "end"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        TempDir root;
        AppState state;
        for (const auto& [folder, name] : c.rows) {
            std::filesystem::create_directories(root.path() / folder);
            if (name != "gone")
                WriteFile((root.path() / folder / name).string(), name);
            AppendRow(state, name, (root.path() / folder).string() + "/");
            state.files.newNames.back() = "n-" + name;
        }
        SyncLog log;
        RenameAll(state.files, state.undo, {}, log, RenameOptions{false, &log});
        EXPECT_EQ(log.events, c.events);
    }
}

}  // namespace

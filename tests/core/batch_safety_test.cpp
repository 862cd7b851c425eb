// What a batch must never do: move a file without its journal. Real files in temporary
// folders; the failures a root test process cannot meet on a real disk (a full disk, a
// failing flush) come through the seams for them.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "TestUtil.h"
#include "list/AppState.h"
#include "list/FolderListing.h"
#include "rename/Journal.h"
#include "rename/JournalObserver.h"
#include "rename/JournalledRename.h"
#include "rename/RenameBatch.h"

using testutil::ReadFile;
using testutil::TempDir;
using testutil::WriteFile;

namespace {

using Files = std::map<std::string, std::string>;

Files Snapshot(const std::filesystem::path& root)
{
    Files out;
    for (const auto& e : std::filesystem::directory_iterator(root))
        out[e.path().filename().string()] =
            e.is_symlink() ? "<link>" : e.is_directory() ? "<dir>" : ReadFile(e.path().string());
    return out;
}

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

}  // namespace

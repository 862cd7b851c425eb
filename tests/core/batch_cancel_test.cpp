// Stopping a batch with 取消: the executor stops after the move under way (never with a
// file under a temporary name), the journal ends as a finished batch of the moves made,
// and both ways of undoing it (the last batch, and the history's undo of its journal)
// give back exactly those. Adding a folder stopped the same way keeps the rows added.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "TestUtil.h"
#include "rename/Journal.h"
#include "rename/JournalRecovery.h"
#include "session/AppState.h"
#include "session/FolderListing.h"
#include "session/JournalledRename.h"

using testutil::Files;
using testutil::Snapshot;
using testutil::TempDir;
using testutil::WriteFile;

namespace {

struct CancelCase {
    std::string title;
    std::vector<std::pair<std::string, std::string>> rows;  // old name, new name
    bool ordered;
    int cancelAfterRows;  // the user clicks 取消 when this many rows are done
    int renamed;          // rows the batch renames before it stops
};

std::vector<std::pair<std::string, std::string>> Plain(int count)
{
    std::vector<std::pair<std::string, std::string>> rows;
    for (int i = 0; i < count; ++i)
        rows.push_back({"f" + std::to_string(i) + ".txt", "g" + std::to_string(i) + ".txt"});
    return rows;
}

// Three separate cycles of three names each: a row of a cycle steps aside to a temporary
// name, the others follow, and the first arrives last.
std::vector<std::pair<std::string, std::string>> Cycles()
{
    std::vector<std::pair<std::string, std::string>> rows;
    for (const char* prefix : {"a", "b", "c"})
        for (int i = 0; i < 3; ++i)
            rows.push_back({prefix + std::to_string(i), prefix + std::to_string((i + 1) % 3)});
    return rows;
}

class BatchCancelTest : public ::testing::TestWithParam<CancelCase> {};

TEST_P(BatchCancelTest, StopsAfterTheCurrentMoveAndUndoesExactlyTheMovesMade)
{
    const CancelCase& c = GetParam();
    TempDir dir, journal;
    AppState app;
    app.journalFolder = journal.folder();
    for (const auto& [name, newName] : c.rows) {
        WriteFile(dir.file(name), "content of " + name);
        AppendRow(app, name, dir.folder());
        app.files.newNames.back() = newName;
    }
    const Files before = Snapshot(dir.path());

    BatchCancel cancel;
    std::vector<int> counts;
    BatchProgress progress;
    progress
        .WithRows(
            [&](int done, int) {
                counts.push_back(done);
                if (done == c.cancelAfterRows)
                    cancel.Request();
            },
            1)
        .WithCancel(&cancel);
    const JournalledBatch batch = RenameAllJournalled(app, c.ordered, progress);
    ASSERT_TRUE(batch.started());
    EXPECT_TRUE(batch.cancelled);
    EXPECT_EQ(batch.succeeded, c.renamed);

    // Every file is under its old or its new name, none under a temporary one, and the
    // list says which.
    const Files afterCancel = Snapshot(dir.path());
    ASSERT_EQ(afterCancel.size(), c.rows.size());
    int renamedOnDisk = 0;
    for (std::size_t r = 0; r < c.rows.size(); ++r) {
        const auto& [name, newName] = c.rows[r];
        const bool renamed = app.files.renameStates[r] == RenameState::Renamed;
        const std::string& where = renamed ? newName : name;
        ASSERT_TRUE(afterCancel.count(where)) << name;
        EXPECT_EQ(afterCancel.at(where), "content of " + name);
        EXPECT_EQ(app.files.names[r], where);
        EXPECT_EQ(app.files.renameStates[r], renamed ? RenameState::Renamed : RenameState::NotRenamed) << name;
        renamedOnDisk += renamed ? 1 : 0;
    }
    EXPECT_EQ(renamedOnDisk, c.renamed);

    // The journal is a finished batch of the moves made.
    const auto history = BatchHistory(journal.folder(), 20);
    ASSERT_EQ(history.size(), 1u);
    EXPECT_TRUE(history[0].complete);
    EXPECT_EQ(history[0].renamed, c.renamed);
    EXPECT_TRUE(FindInterruptedBatches(journal.folder()).empty());

    // The history's undo of that journal gives back exactly the moves made ...
    JournalBatch journalled;
    ASSERT_TRUE(ReadJournal(history[0].path, journalled));
    const JournalOutcome undone = UndoJournalledBatch(journal.folder(), journalled);
    EXPECT_EQ(undone.moved, c.renamed);
    EXPECT_TRUE(undone.AllDone());
    EXPECT_EQ(Snapshot(dir.path()), before);

    // ... and so does the undo of the last batch, from the undo record, on a second run
    // stopped the same way.
    TempDir dir2, journal2;
    AppState app2;
    app2.journalFolder = journal2.folder();
    for (const auto& [name, newName] : c.rows) {
        WriteFile(dir2.file(name), "content of " + name);
        AppendRow(app2, name, dir2.folder());
        app2.files.newNames.back() = newName;
    }
    BatchCancel cancel2;
    BatchProgress progress2;
    progress2
        .WithRows([&](int done, int) { if (done == c.cancelAfterRows) cancel2.Request(); }, 1)
        .WithCancel(&cancel2);
    ASSERT_EQ(RenameAllJournalled(app2, c.ordered, progress2).succeeded, c.renamed);
    EXPECT_EQ(UndoLastRenameJournalled(app2).succeeded, c.renamed);
    EXPECT_EQ(Snapshot(dir2.path()), Snapshot(dir.path()));
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, BatchCancelTest,
    ::testing::Values(
        // Rows in row order: it stops right after the row counted when 取消 came.
        CancelCase{"plain renames", Plain(12), false, 5, 5},
        CancelCase{"plain renames, ordered", Plain(12), true, 5, 5},
        // 取消 at the first row of the first cycle: the cycle is finished, as no file may
        // stay under a temporary name; the other cycles are not begun.
        CancelCase{"cycles", Cycles(), true, 1, 3},
        CancelCase{"cycles, stopped in the second", Cycles(), true, 4, 6}),
    [](const ::testing::TestParamInfo<CancelCase>& info) {
        std::string name;
        for (const char ch : info.param.title)
            name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return name;
    });

TEST(BatchCancel, CancelBeforeTheFirstMoveRenamesNothing)
{
    TempDir dir, journal;
    AppState app;
    app.journalFolder = journal.folder();
    for (const auto& [name, newName] : Plain(4)) {
        WriteFile(dir.file(name), name);
        AppendRow(app, name, dir.folder());
        app.files.newNames.back() = newName;
    }
    const Files before = Snapshot(dir.path());
    BatchCancel cancel;
    cancel.Request();
    BatchProgress progress;
    progress.WithCancel(&cancel);
    const JournalledBatch batch = RenameAllJournalled(app, false, progress);
    EXPECT_TRUE(batch.cancelled);
    EXPECT_EQ(batch.succeeded, 0);
    EXPECT_EQ(Snapshot(dir.path()), before);
    EXPECT_EQ(app.files.RenameStateTexts(), (std::vector<std::string>(4, "未更名")));
    EXPECT_EQ(app.undo.names, (std::vector<std::string>(4, "")));
    EXPECT_TRUE(FindInterruptedBatches(journal.folder()).empty());
}

// Without a cancel the count is told every `every` rows and at the last one.
TEST(BatchCancel, RowCountsComeEveryNRowsAndAtTheEnd)
{
    TempDir dir;
    AppState app;
    for (const auto& [name, newName] : Plain(10)) {
        WriteFile(dir.file(name), name);
        AppendRow(app, name, dir.folder());
        app.files.newNames.back() = newName;
    }
    std::vector<int> counts;
    BatchProgress progress;
    progress.WithRows([&](int done, int total) { counts.push_back(done * 100 + total); }, 4);
    const JournalledBatch batch = RenameAllJournalled(app, false, progress);
    EXPECT_FALSE(batch.cancelled);
    EXPECT_EQ(batch.succeeded, 10);
    EXPECT_EQ(counts, (std::vector<int>{410, 810, 1010}));
}

TEST(BatchCancel, CancelledAddKeepsTheRowsAddedSoFar)
{
    TempDir dir;
    for (int i = 0; i < 40; ++i)
        WriteFile(dir.file("f" + std::to_string(100 + i)), "x");
    AppState app;
    BatchCancel cancel;
    std::vector<std::pair<std::size_t, std::size_t>> counted;
    AddProgress progress;
    progress.inBlocksAbove = 10;
    progress.rowsAdded = [](int, int) {};
    progress.counted = [&](std::size_t added, std::size_t total) {
        counted.emplace_back(added, total);
        if (added >= 10)
            cancel.Request();
    };
    progress.cancel = &cancel;
    EXPECT_EQ(AddFolderFiles(app, dir.folder(), progress), 10);
    ASSERT_EQ(app.files.count(), 10);
    EXPECT_EQ(app.files.names.front(), "f100");
    EXPECT_EQ(app.files.names.back(), "f109");
    EXPECT_EQ(counted.back(), (std::pair<std::size_t, std::size_t>{10, 40}));
    // A further folder of a drop is not read once the add was stopped.
    EXPECT_EQ(AddDroppedPaths(app, {dir.folder()}, progress), 0);
    EXPECT_EQ(app.files.count(), 10);
}

}  // namespace

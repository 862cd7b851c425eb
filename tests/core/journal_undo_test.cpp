// Undo of a complete batch from its journal (the history's undo and the command line's),
// over batches whose rows take one move or two (through a temporary name): letter case
// changes, swaps, cycles of odd and even length and chains.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "BatchShapes.h"
#include "TestUtil.h"
#include "session/AppState.h"
#include "rename/Journal.h"
#include "rename/JournalRecovery.h"
#include "rename/JournalStore.h"
#include "session/JournalledRename.h"

using testutil::Files;
using testutil::ReadFile;
using testutil::Snapshot;
using testutil::TempDir;
using testutil::WriteFile;

namespace {

struct UndoCase {
    std::string title;
    // Rows in list order: old name and new name. Each file holds its old name.
    std::vector<std::pair<std::string, std::string>> rows;
    bool ordered;
};

std::string Upper(std::string name)
{
    for (char& c : name)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return name;
}

// Names n0..n(count-1) each taking the next one's name, the last the first's.
std::vector<std::pair<std::string, std::string>> Cycle(int count)
{
    std::vector<std::pair<std::string, std::string>> rows;
    for (int i = 0; i < count; ++i)
        rows.push_back({"n" + std::to_string(i), "n" + std::to_string((i + 1) % count)});
    return rows;
}

std::vector<std::pair<std::string, std::string>> CaseChange(int count)
{
    std::vector<std::pair<std::string, std::string>> rows;
    for (int i = 0; i < count; ++i) {
        const std::string name = "f" + std::to_string(i) + ".txt";
        rows.push_back({name, Upper(name)});
    }
    return rows;
}

std::vector<UndoCase> OwnCases();

// The shapes every way of undoing is tested with (BatchShapes.h), and a few that no single
// rule makes.
const std::vector<UndoCase>& UndoCases()
{
    static const std::vector<UndoCase> cases = [] {
        std::vector<UndoCase> all = OwnCases();
        for (const auto& shape : batchshapes::BatchShapes()) {
            UndoCase c{shape.title, {}, shape.ordered};
            for (std::size_t i = 0; i < shape.listed.size(); ++i)
                c.rows.push_back({shape.listed[i], shape.renamed[i]});
            all.push_back(std::move(c));
        }
        return all;
    }();
    return cases;
}

std::vector<UndoCase> OwnCases()
{
    return {
        {"upper case of three names", {{"a.txt", "A.TXT"}, {"b.txt", "B.TXT"}, {"c.txt", "C.TXT"}}, false},
        {"upper case of four names, ordered", CaseChange(4), true},
        {"upper case of 1001 names", CaseChange(1001), false},
        {"swap", Cycle(2), true},
        {"cycle of three", Cycle(3), true},
        {"cycle of four", Cycle(4), true},
        {"cycle of five", Cycle(5), true},
        {"two swaps and a case change", {{"x", "y"}, {"y", "x"}, {"p", "q"}, {"q", "p"}, {"m.txt", "M.txt"}}, true},
        {"chain", {{"1", "2"}, {"2", "3"}, {"3", "4"}}, true},
        {"plain renames", {{"a", "b"}, {"c", "d"}}, false},
    };
}

}  // namespace

TEST(JournalUndo, EveryBatchShapeUndoesToItsOldNames)
{
    for (const auto& c : UndoCases()) {
        SCOPED_TRACE(c.title);
        TempDir dir, state;
        AppState app;
        app.journalFolder = state.folder();
        Files before, after;
        for (const auto& [name, newName] : c.rows) {
            WriteFile(dir.file(name), name);
            before[name] = name;
            after[newName] = name;
            AppendRow(app, name, dir.folder());
            app.files.newNames.back() = newName;
        }
        const int rows = static_cast<int>(c.rows.size());
        ASSERT_EQ(RenameAllJournalled(app, c.ordered).succeeded, rows);
        // Rows whose name stays have no move to undo.
        const auto moved = static_cast<int>(std::count_if(c.rows.begin(), c.rows.end(),
                                                          [](const auto& row) { return row.first != row.second; }));
        ASSERT_EQ(Snapshot(dir.path()), after);

        const auto history = BatchHistory(state.folder(), 20);
        ASSERT_EQ(history.size(), 1u);
        JournalBatch batch;
        ASSERT_TRUE(ReadJournal(history[0].path, batch));
        const JournalOutcome out = UndoJournalledBatch(state.folder(), batch);
        EXPECT_EQ(out.rows, moved);
        EXPECT_EQ(out.moved, moved);
        EXPECT_TRUE(out.AllDone()) << (out.problems.empty() ? "" : out.problems.front());
        EXPECT_EQ(Snapshot(dir.path()), before);
        EXPECT_EQ(out.changes.size(), static_cast<std::size_t>(moved));

        // The undo's own journal is complete and records every row as moved back, so
        // undoing the undo renames the files again.
        const auto all = ReadAllJournals(state.folder());
        ASSERT_EQ(all.size(), 2u);
        EXPECT_TRUE(all[1].complete);
        EXPECT_EQ(all[1].RenamedCount(), moved);
        EXPECT_TRUE(IsUndone(ListJournals(state.folder()), history[0].id));
        const JournalOutcome redo = UndoJournalledBatch(state.folder(), all[1]);
        EXPECT_TRUE(redo.AllDone());
        EXPECT_EQ(Snapshot(dir.path()), after);
    }
}

// Undo recognises each file by the identity the batch recorded, whether it looks the names
// up one by one (a few rows) or in one listing of the folder (many rows): a file put under
// the batch's new name in place of the batch's own is skipped and left as it is, a file
// gone from it is skipped, and the undo's own journal records the identities of the files
// it moved.
TEST(JournalUndo, ReplacedAndVanishedFilesAreSkippedAtEverySize)
{
    for (const int count : {8, 300}) {
        SCOPED_TRACE(count);
        TempDir dir, state;
        AppState app;
        app.journalFolder = state.folder();
        auto name = [](char prefix, int i) { return std::string(1, prefix) + std::to_string(i) + ".txt"; };
        for (int i = 0; i < count; ++i) {
            WriteFile(dir.file(name('f', i)), name('f', i));
            AppendRow(app, name('f', i), dir.folder());
            app.files.newNames.back() = name('g', i);
        }
        ASSERT_EQ(RenameAllJournalled(app, false).succeeded, count);

        // Another file takes the name of row 3 (a new inode under the same name), row 5's
        // file is gone.
        WriteFile(dir.file("other"), "other");
        std::filesystem::rename(dir.file("other"), dir.file(name('g', 3)));
        std::filesystem::remove(dir.file(name('g', 5)));

        const auto history = BatchHistory(state.folder(), 20);
        ASSERT_EQ(history.size(), 1u);
        JournalBatch batch;
        ASSERT_TRUE(ReadJournal(history[0].path, batch));
        const JournalOutcome out = UndoJournalledBatch(state.folder(), batch);
        EXPECT_EQ(out.rows, count);
        EXPECT_EQ(out.moved, count - 2);
        EXPECT_EQ(out.skipped, 2);
        ASSERT_EQ(out.problems.size(), 2u);
        EXPECT_EQ(out.problems[0], dir.folder() + name('g', 3) + "：文件已被替换，跳过");
        EXPECT_EQ(out.problems[1], dir.folder() + name('g', 5) + "：文件名已改变，跳过");
        EXPECT_EQ(ReadFile(dir.file(name('g', 3))), "other");
        EXPECT_FALSE(std::filesystem::exists(dir.file(name('f', 3))));
        for (int i = 0; i < count; ++i) {
            if (i != 3 && i != 5) {
                EXPECT_EQ(ReadFile(dir.file(name('f', i))), name('f', i));
            }
        }

        // The undo's journal carries each moved file's own identity.
        const auto all = ReadAllJournals(state.folder());
        ASSERT_EQ(all.size(), 2u);
        ASSERT_EQ(all[1].moves.size(), static_cast<std::size_t>(count - 2));
        for (std::size_t m = 0; m < all[1].moves.size(); ++m) {
            struct stat st {};
            ASSERT_EQ(::lstat((all[1].moves[m].folder + all[1].moves[m].to).c_str(), &st), 0);
            EXPECT_EQ(all[1].identities[m], (FileIdentity{static_cast<std::uint64_t>(st.st_dev),
                                                           static_cast<std::uint64_t>(st.st_ino)}));
        }
    }
}

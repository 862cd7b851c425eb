// Undo of a complete batch from its journal (the history's undo and the command line's),
// over batches whose rows take one move or two (through a temporary name): letter case
// changes, swaps, cycles of odd and even length and chains.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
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

namespace {

// The real calls, with chosen renames refused as a lock or a read-only file would.
class RefusingCalls : public RenameCalls {
public:
    std::function<bool(const std::string& from)> refuseFrom;

    int RenameNoReplace(int fd, const char* from, const char* to) override
    {
        if (refuseFrom && refuseFrom(from))
            return EACCES;
        return RenameCalls::RenameNoReplace(fd, from, to);
    }
    int Rename(int fd, const char* from, const char* to) override
    {
        if (refuseFrom && refuseFrom(from))
            return EACCES;
        return RenameCalls::Rename(fd, from, to);
    }
    int Link(int fd, const char* from, const char* to) override
    {
        if (refuseFrom && refuseFrom(from))
            return EACCES;
        return RenameCalls::Link(fd, from, to);
    }
};

struct BlockedUndoCase {
    std::string title;
    std::vector<std::pair<std::string, std::string>> rows;  // old name, new name
    bool ordered;
    std::string stranger;  // a file put under this old name after the batch, or ""
    bool refuseFromTemporary;  // every move from a temporary name is refused
    int moved;
    // The problems in the order the batch first moved the rows, "<old> → <new>：<reason>"
    // without the folder; a temporary name is written "T".
    std::vector<std::string> problems;
    // The folder afterwards, file name → content (each file's content is its old name); a
    // temporary name is written "T".
    Files after;
};

std::string WithoutTemporary(std::string text)
{
    const std::string prefix = ".tq-move-";
    for (auto at = text.find(prefix); at != std::string::npos; at = text.find(prefix)) {
        auto end = at + prefix.size();
        while (end < text.size() && text[end] != ' ' && text[end] != '\n')
            ++end;
        text.replace(at, end - at, "T");
    }
    return text;
}

}  // namespace

// An undo that cannot give a file its old name back leaves that file where it is and names
// its row with the reason; the other rows are undone, and a file that could get neither
// name back stays under its temporary name, named with it, never lost.
TEST(JournalUndo, RowsThatCannotGoBackAreNamedAndTheRestUndone)
{
    const std::vector<BlockedUndoCase> cases = {
        {"another file took one old name",
         {{"a", "b"}, {"c", "d"}},
         false,
         "a",
         false,
         1,
         {"a → b：目标已存在"},
         {{"a", "stranger"}, {"b", "a"}, {"c", "c"}}},
        {"another file took the old name at the end of a chain",
         {{"1", "2"}, {"2", "3"}, {"3", "4"}},
         true,
         "1",
         false,
         0,
         {"3 → 4：目标已存在", "2 → 3：目标已存在", "1 → 2：目标已存在"},
         {{"1", "stranger"}, {"2", "1"}, {"3", "2"}, {"4", "3"}}},
        {"a swap whose file cannot leave its temporary name",
         {{"x", "y"}, {"y", "x"}, {"p", "q"}},
         true,
         "",
         true,
         1,
         {"x → y：已恢复原名：第 2 行无法更名，互换名称未能完成",
          "y → x：文件留在临时名称下（文件仍在临时名称 T 下）"},
         {{"T", "y"}, {"y", "x"}, {"p", "p"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        TempDir dir, state;
        AppState app;
        app.journalFolder = state.folder();
        for (const auto& [name, newName] : c.rows) {
            WriteFile(dir.file(name), name);
            AppendRow(app, name, dir.folder());
            app.files.newNames.back() = newName;
        }
        ASSERT_EQ(RenameAllJournalled(app, c.ordered).succeeded, static_cast<int>(c.rows.size()));
        if (!c.stranger.empty())
            WriteFile(dir.file(c.stranger), "stranger");

        const auto history = BatchHistory(state.folder(), 20);
        ASSERT_EQ(history.size(), 1u);
        JournalBatch batch;
        ASSERT_TRUE(ReadJournal(history[0].path, batch));
        RefusingCalls calls;
        if (c.refuseFromTemporary)
            calls.refuseFrom = [](const std::string& from) { return from.rfind(".tq-move-", 0) == 0; };
        const JournalOutcome out = UndoJournalledBatch(state.folder(), batch, calls);

        EXPECT_EQ(out.rows, static_cast<int>(c.rows.size()));
        EXPECT_EQ(out.moved, c.moved);
        EXPECT_EQ(out.failed, static_cast<int>(c.rows.size()) - c.moved);
        std::vector<std::string> problems;
        for (const auto& problem : out.problems) {
            ASSERT_EQ(problem.rfind(dir.folder(), 0), 0u) << problem;
            problems.push_back(WithoutTemporary(problem.substr(dir.folder().size())));
        }
        EXPECT_EQ(problems, c.problems);
        Files now;
        for (const auto& [name, content] : Snapshot(dir.path()))
            now[WithoutTemporary(name)] = content;
        EXPECT_EQ(now, c.after);
        // Every change is a move that happened: its file is under the name it went to.
        EXPECT_EQ(out.changes.size(), static_cast<std::size_t>(c.moved) + (c.refuseFromTemporary ? 1 : 0));
        for (const auto& change : out.changes)
            EXPECT_TRUE(std::filesystem::exists(change.folder + change.to)) << change.from << " → " << change.to;
    }
}

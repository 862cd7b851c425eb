// The session as both front ends use it: the preview's marks over a real folder (with the
// shortcut for a preview where nothing conflicts, and marks past the preview cleared), and
// the batch that undo takes when none is chosen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestUtil.h"
#include "session/FolderListing.h"
#include "session/Session.h"

using testutil::TempDir;
using testutil::WriteFile;

// Four files are written and loaded, so the rows are a, b, c and taken in that order; every step
// below reuses the same state and its conflict marks.
TEST(SessionMarks, PreviewMarksFollowTheFolderAndThePreviewedRows)
{
    TempDir dir;
    for (const char* name : {"a.txt", "b.txt", "c.txt", "taken.txt"})
        WriteFile(dir.file(name), name);
    AppState state;
    AddFolderFiles(state, dir.folder());  // a, b, c, taken
    ASSERT_EQ(state.files.count(), 4);
    auto& files = state.files;

    struct Step {
        const char* name;
        std::vector<std::string> newNames;
        // n is how many leading rows the preview covers, and repaintedUpTo is the value
        // MarkPreviewConflicts is expected to return.
        int n;
        std::vector<RowProblem> marks;
        int repaintedUpTo;  // what MarkPreviewConflicts returns
    };
    // The steps run in order and depend on each other: the third step starts with the marks the
    // second left on rows 0 and 2, and clears both because only row 0 is previewed, so it returns
    // 2, the last row it cleared. In the second step row 0 wants taken.txt, held by row 3 outside
    // the three previewed rows. Rows 1 and 2 both want q.txt, and only the later row 2 is marked.
    const std::vector<Step> steps{
        {"nothing conflicts", {"x.txt", "y.txt", "z.txt", "w.txt"}, 4,
         {RowProblem::None, RowProblem::None, RowProblem::None, RowProblem::None}, -1},
        {"an unlisted file holds the name, two rows want one name", {"taken.txt", "q.txt", "q.txt", "t2.txt"}, 3,
         {RowProblem::TargetHeld, RowProblem::None, RowProblem::SameNewName, RowProblem::None}, -1},
        {"fewer rows previewed: marks past them go", {"k.txt", "q.txt", "q.txt", "t2.txt"}, 1,
         {RowProblem::None, RowProblem::None, RowProblem::None, RowProblem::None}, 2},
        {"a swap in planned order conflicts with nothing", {"b.txt", "a.txt", "c.txt", "taken.txt"}, 4,
         {RowProblem::None, RowProblem::None, RowProblem::None, RowProblem::None}, -1},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        files.newNames = s.newNames;
        EXPECT_EQ(MarkPreviewConflicts(state, s.n, true), s.repaintedUpTo);
        ASSERT_EQ(files.conflicts.size(), s.marks.size());
        for (std::size_t r = 0; r < s.marks.size(); ++r)
            EXPECT_EQ(files.conflicts[r].problem, s.marks[r]) << "row " << r;
    }
}

TEST(SessionHistory, UndoWithoutAChoiceTakesTheNewestRenameNotYetUndone)
{
    // undoes names the id of the batch an Undo entry reverses; it is left empty for renames.
    auto batch = [](const char* id, JournalKind kind, bool complete, int renamed, const char* undoes = "") {
        JournalSummary s;
        s.id = id;
        s.kind = kind;
        s.complete = complete;
        s.renamed = renamed;
        s.undoes = undoes;
        return s;
    };
    struct Case {
        const char* name;
        std::vector<JournalSummary> all;
        const char* expected;  // "" for none
    };
    // The undo cases form chains: batch 4 undoes undo 3, so batch 2 counts as not undone again.
    // Batches that are incomplete, or that renamed zero files, never qualify, whether they are
    // renames or undos.
    const std::vector<Case> cases{
        {"empty", {}, ""},
        {"the newest rename", {batch("1", JournalKind::Rename, true, 3), batch("2", JournalKind::Rename, true, 1)}, "2"},
        {"the newest was undone",
         {batch("1", JournalKind::Rename, true, 3), batch("2", JournalKind::Rename, true, 1),
          batch("3", JournalKind::Undo, true, 1, "2")},
         "1"},
        {"interrupted and empty batches are passed over",
         {batch("1", JournalKind::Rename, true, 3), batch("2", JournalKind::Rename, false, 5),
          batch("3", JournalKind::Rename, true, 0)},
         "1"},
        {"an undo that was undone itself gives the batch back",
         {batch("1", JournalKind::Rename, true, 3), batch("2", JournalKind::Rename, true, 1),
          batch("3", JournalKind::Undo, true, 1, "2"), batch("4", JournalKind::Undo, true, 1, "3")},
         "2"},
        {"an undo that undid nothing does not count",
         {batch("1", JournalKind::Rename, true, 3), batch("2", JournalKind::Undo, true, 0, "1")},
         "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const JournalSummary* chosen = LastUndoableBatch(c.all);
        // A null result means no batch qualifies, and it is compared as the empty id.
        EXPECT_EQ(chosen ? chosen->id : std::string(), c.expected);
    }
}

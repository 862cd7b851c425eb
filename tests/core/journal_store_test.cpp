// The history's view of the journal folder: summaries from each journal's first lines and
// its last block, checked against the whole-file reader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestUtil.h"
#include "session/AppState.h"
#include "rename/Journal.h"
#include "rename/JournalRecovery.h"
#include "rename/JournalStore.h"
#include "session/JournalledRename.h"

using testutil::ReadFile;
using testutil::TempDir;
using testutil::WriteFile;

namespace {

// A real batch of `rows` files through the engine, some of whose rows fail (their target
// exists), so that the count of renamed rows differs from the number of rows.
std::string RenameBatch(const TempDir& dir, const TempDir& state, int rows)
{
    AppState app;
    app.journalFolder = state.folder();
    for (int i = 0; i < rows; ++i) {
        const std::string name = "file " + std::to_string(i) + ".txt";
        WriteFile(dir.file(name), name);
        AppendRow(app, name, dir.folder());
        app.files.newNames.back() = "renamed " + std::to_string(i) + ".txt";
    }
    for (int i = 0; i < rows; i += 7)
        WriteFile(dir.file("renamed " + std::to_string(i) + ".txt"), "in the way");
    RenameAllJournalled(app, false);
    return app.undo.journalId;
}

void ExpectSummaryMatchesWholeRead(const std::string& path)
{
    JournalBatch whole;
    const bool read = ReadJournal(path, whole);
    JournalSummary summary;
    ASSERT_EQ(ReadJournalSummary(path, summary), read);
    if (!read)
        return;
    EXPECT_EQ(summary.id, whole.id);
    EXPECT_EQ(summary.kind, whole.kind);
    EXPECT_EQ(summary.time, whole.time);
    EXPECT_EQ(summary.undoes, whole.undoes);
    EXPECT_EQ(summary.folder, whole.FirstFolder());
    EXPECT_EQ(summary.complete, whole.complete);
    EXPECT_EQ(JournalEndsComplete(path), whole.complete);
    if (whole.complete) {
        EXPECT_EQ(summary.renamed, whole.RenamedCount());
    } else {
        EXPECT_EQ(summary.damage.size(), whole.damage.size());
    }
}

}  // namespace

// The journal of a batch cut at every line boundary of its last block, and one byte into
// the next line (a write cut short there), and at every byte of its end record: the tail
// alone must tell a finished batch exactly when the whole file does.
TEST(JournalStore, TailTellsTheEndAtEveryCutOfTheLastBlock)
{
    TempDir dir, state;
    const std::string id = RenameBatch(dir, state, 150);
    ASSERT_FALSE(id.empty());
    const std::string path = state.file(id + ".journal");
    const std::string text = ReadFile(path);
    const std::string endRecord = "\nend 128\n";  // 150 rows, every seventh blocked
    ASSERT_EQ(text.substr(text.size() - endRecord.size()), endRecord);
    ASSERT_GT(text.size(), 3u * 4096);

    std::vector<std::size_t> cuts;
    for (std::size_t at = text.size() - 4096 - 200; at < text.size(); ++at)
        if (text[at] == '\n')
            cuts.insert(cuts.end(), {at, at + 1, at + 2});
    for (std::size_t at = text.size() - endRecord.size(); at <= text.size(); ++at)
        cuts.push_back(at);
    for (std::size_t cut : cuts) {
        SCOPED_TRACE("cut at " + std::to_string(cut) + " of " + std::to_string(text.size()));
        WriteFile(path, text.substr(0, cut));
        ExpectSummaryMatchesWholeRead(path);
        if (HasFatalFailure())
            return;
    }
}

TEST(JournalStore, HeaderCutsAndDamageAreNotSummaries)
{
    TempDir dir, state;
    const std::string id = RenameBatch(dir, state, 20);
    const std::string path = state.file(id + ".journal");
    const std::string text = ReadFile(path);
    const std::size_t headerEnd = text.find("\nm ") + 1;
    for (std::size_t cut = 0; cut <= headerEnd + 40; ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        WriteFile(path, text.substr(0, cut));
        ExpectSummaryMatchesWholeRead(path);
    }
    // A journal whose first line is not the magic one is listed as damaged at line 1.
    JournalSummary summary;
    WriteFile(path, "not a journal\n" + text.substr(text.find('\n') + 1));
    ASSERT_TRUE(ReadJournalSummary(path, summary));
    ASSERT_TRUE(summary.damaged());
    EXPECT_EQ(summary.damage[0].line, 1);
    EXPECT_EQ(DamageLines(summary).front().rfind("日志已损坏：" + path + "，第 1 行：", 0), 0u);
    WriteFile(state.file("notes.txt"), text);
    EXPECT_FALSE(ReadJournalSummary(state.file("notes.txt"), summary));
}

// Journals written before the end record carried its count, and undo batches: the history
// and IsUndone give what the whole journals say.
TEST(JournalStore, EndWithoutCountIsCountedFromTheWholeJournal)
{
    TempDir dir, state;
    const std::string id = RenameBatch(dir, state, 30);
    const std::string path = state.file(id + ".journal");
    std::string text = ReadFile(path);
    const auto end = text.rfind("end ");
    ASSERT_NE(end, std::string::npos);
    text.replace(end, std::string::npos, "end\n");
    WriteFile(path, text);
    ExpectSummaryMatchesWholeRead(path);

    auto history = BatchHistory(state.folder(), 20);
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].renamed, 25);  // 30 rows, every seventh blocked

    EXPECT_FALSE(IsUndone(ListJournals(state.folder()), id));
    JournalBatch batch;
    ASSERT_TRUE(ReadJournal(path, batch));
    const auto out = UndoJournalledBatch(state.folder(), batch);
    ASSERT_EQ(out.moved, 25);
    const auto all = ListJournals(state.folder());
    EXPECT_TRUE(IsUndone(all, id));
    history = BatchHistory(all, 20);
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0].kind, JournalKind::Undo);
    EXPECT_EQ(history[0].undoes, id);
    EXPECT_EQ(history[0].renamed, 25);
}

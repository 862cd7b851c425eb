// The rename journal: its file, finding interrupted batches, recovery and undo from the
// history, on real files in temporary folders.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "TestUtil.h"
#include "rename/Journal.h"
#include "rename/JournalRecovery.h"
#include "rename/JournalStore.h"
#include "session/JournalledRename.h"
#include "session/AppState.h"

using testutil::Exists;
using testutil::ReadFile;
using testutil::TempDir;
using testutil::WriteFile;

namespace {

std::map<std::string, std::string> Snapshot(const std::filesystem::path& root)
{
    std::map<std::string, std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(root))
        out[e.path().filename().string()] = ReadFile(e.path().string());
    return out;
}

// A shift (1→2, 2→3, 3→4: a chain that has to run from its end) and a swap through a
// temporary name (a→t, b→a, t→b), in the order a planned batch makes them.
std::vector<JournalMove> ChainAndSwap(const std::string& folder)
{
    return {
        {2, folder, "3.txt", "4.txt"}, {1, folder, "2.txt", "3.txt"}, {0, folder, "1.txt", "2.txt"},
        {3, folder, "a", ".tq-tmp-1"}, {4, folder, "b", "a"},         {3, folder, ".tq-tmp-1", "b"},
    };
}

const std::map<std::string, std::string> kBefore{
    {"1.txt", "one"}, {"2.txt", "two"}, {"3.txt", "three"}, {"a", "A"}, {"b", "B"}};
const std::map<std::string, std::string> kAfter{
    {"2.txt", "one"}, {"3.txt", "two"}, {"4.txt", "three"}, {"a", "B"}, {"b", "A"}};

void MakeFiles(const TempDir& dir)
{
    for (const auto& [name, content] : kBefore)
        WriteFile(dir.file(name), content);
}

void Move(const TempDir& dir, const JournalMove& m)
{
    ASSERT_EQ(renameat2(AT_FDCWD, dir.file(m.from).c_str(), AT_FDCWD, dir.file(m.to).c_str(),
                        RENAME_NOREPLACE),
              0)
        << m.from << " -> " << m.to;
}

}  // namespace

TEST(JournalField, EscapesOnlyWhatWouldBreakALine)
{
    const std::vector<std::pair<std::string, std::string>> cases{
        {"plain.txt", "plain.txt"},
        {"two words.txt", "two%20words.txt"},
        {"100%.txt", "100%25.txt"},
        {"line\nbreak\ttab", "line%0Abreak%09tab"},
        {"中文名.mp3", "中文名.mp3"},
        {std::string("bad\xff\xfe", 5), "bad\xff\xfe"},
        {"del\x7f", "del%7F"},
        {"/home/user/", "/home/user/"},
    };
    for (const auto& [bytes, field] : cases) {
        EXPECT_EQ(EscapeJournalField(bytes), field);
        std::string back;
        ASSERT_TRUE(UnescapeJournalField(field, back)) << field;
        EXPECT_EQ(back, bytes);
    }
    std::string out;
    EXPECT_FALSE(UnescapeJournalField("cut%2", out));
    EXPECT_FALSE(UnescapeJournalField("bad%zz", out));
}

TEST(JournalFolder, FollowsXdgStateHomeThenHome)
{
    const char* oldState = std::getenv("XDG_STATE_HOME");
    const char* oldHome = std::getenv("HOME");
    const std::string savedState = oldState ? oldState : "";
    const std::string savedHome = oldHome ? oldHome : "";

    struct Case {
        const char* state;  // nullptr: unset
        const char* home;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"/tmp/state", "/home/u", "/tmp/state/tavrel-quillon/"},
        {"/tmp/state/", "/home/u", "/tmp/state/tavrel-quillon/"},
        {nullptr, "/home/u", "/home/u/.local/state/tavrel-quillon/"},
        {"relative/state", "/home/u", "/home/u/.local/state/tavrel-quillon/"},
        {"", "/home/u", "/home/u/.local/state/tavrel-quillon/"},
        {nullptr, nullptr, ""},
    };
    for (const auto& c : cases) {
        if (c.state)
            setenv("XDG_STATE_HOME", c.state, 1);
        else
            unsetenv("XDG_STATE_HOME");
        if (c.home)
            setenv("HOME", c.home, 1);
        else
            unsetenv("HOME");
        EXPECT_EQ(DefaultJournalFolder(), c.expected) << (c.state ? c.state : "(unset)");
    }
    if (oldState)
        setenv("XDG_STATE_HOME", savedState.c_str(), 1);
    else
        unsetenv("XDG_STATE_HOME");
    if (oldHome)
        setenv("HOME", savedHome.c_str(), 1);
    else
        unsetenv("HOME");
}

TEST(JournalFile, RoundTripsPlanRecordsAndIdentities)
{
    TempDir dir, state;
    MakeFiles(dir);
    const auto moves = ChainAndSwap(dir.folder());
    std::string path;
    {
        JournalWriter writer(state.folder() + "journal");
        ASSERT_TRUE(writer.Begin(JournalKind::Rename, moves));
        EXPECT_EQ(writer.id(), "1");
        writer.Done(0);
        writer.Failed(1);
        writer.Done(2);
        writer.Reversed(2);
        writer.Finish();
        path = writer.path();
    }
    JournalBatch batch;
    ASSERT_TRUE(ReadJournal(path, batch));
    EXPECT_EQ(batch.id, "1");
    EXPECT_EQ(batch.kind, JournalKind::Rename);
    EXPECT_EQ(batch.moves, moves);
    EXPECT_TRUE(batch.begun);
    EXPECT_TRUE(batch.complete);
    EXPECT_EQ(batch.done, (std::vector<char>{1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(batch.failed, (std::vector<char>{0, 1, 0, 0, 0, 0}));
    EXPECT_GT(batch.time, 1700000000);
    // Each row's moves carry the identity of the file the row started from.
    const auto id = [&](const std::string& name) {
        struct stat st;
        EXPECT_EQ(lstat(dir.file(name).c_str(), &st), 0);
        return FileIdentity{st.st_dev, st.st_ino};
    };
    EXPECT_EQ(batch.identities[0], id("3.txt"));
    EXPECT_EQ(batch.identities[3], id("a"));
    EXPECT_EQ(batch.identities[5], id("a"));
    EXPECT_EQ(batch.RenamedCount(), 1);
    EXPECT_EQ(batch.FirstFolder(), dir.folder());
}

// A plan of a few megabytes reaches the file in many writes; it must read back whole and
// in order, escapes included, with the moves of two folders interleaved.
TEST(JournalFile, PlanOfManyWritesRoundTrips)
{
    TempDir one, two, state;
    std::vector<JournalMove> moves;
    for (int i = 0; i < 20000; ++i) {
        const std::string stem = std::string(90, static_cast<char>('a' + i % 26)) + " " + std::to_string(i);
        moves.push_back({i, i % 7 == 3 ? two.folder() : one.folder(), stem + "%.txt", "new " + stem});
    }
    JournalWriter writer(state.folder());
    ASSERT_TRUE(writer.Begin(JournalKind::Undo, moves, "12"));
    writer.Done(19999);
    writer.Finish();
    struct stat st;
    ASSERT_EQ(stat(writer.path().c_str(), &st), 0);
    ASSERT_GT(st.st_size, 4 * 1024 * 1024);
    JournalBatch batch;
    ASSERT_TRUE(ReadJournal(writer.path(), batch));
    EXPECT_TRUE(batch.begun);
    EXPECT_TRUE(batch.complete);
    EXPECT_EQ(batch.kind, JournalKind::Undo);
    EXPECT_EQ(batch.undoes, "12");
    EXPECT_EQ(batch.moves, moves);
    EXPECT_EQ(batch.done.back(), 1);
}

TEST(JournalFile, TornLastLineIsIgnoredAndResumeStartsANewLine)
{
    TempDir dir, state;
    MakeFiles(dir);
    std::string path;
    {
        JournalWriter writer(state.folder());
        ASSERT_TRUE(writer.Begin(JournalKind::Rename, ChainAndSwap(dir.folder())));
        writer.Done(0);
        path = writer.path();
    }
    {
        const int fd = open(path.c_str(), O_WRONLY | O_APPEND);
        ASSERT_EQ(write(fd, "d 1", 3), 3);  // cut short before its line break
        close(fd);
    }
    JournalBatch batch;
    ASSERT_TRUE(ReadJournal(path, batch));
    EXPECT_EQ(batch.done, (std::vector<char>{1, 0, 0, 0, 0, 0}));
    EXPECT_FALSE(batch.complete);

    JournalWriter again(state.folder());
    ASSERT_TRUE(again.Resume(batch));
    again.Done(2);
    again.Finish();
    ASSERT_TRUE(ReadJournal(path, batch));
    EXPECT_EQ(batch.done, (std::vector<char>{1, 0, 1, 0, 0, 0}));
    EXPECT_TRUE(batch.complete);
}

TEST(JournalFile, RunningBatchIsNotInterruptedOneWithoutEndIs)
{
    TempDir dir, state;
    MakeFiles(dir);
    auto writer = std::make_unique<JournalWriter>(state.folder());
    ASSERT_TRUE(writer->Begin(JournalKind::Rename, ChainAndSwap(dir.folder())));
    // The writer holds the lock: another look sees a batch in progress.
    EXPECT_TRUE(FindInterruptedBatches(state.folder()).empty());
    writer.reset();  // the process "dies": no end written, lock released
    const auto found = FindInterruptedBatches(state.folder());
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].id, "1");
    EXPECT_TRUE(BatchHistory(state.folder(), 20).empty());

    // A stray plan file left by a process that died before linking it is removed.
    WriteFile(state.file("plan-999-1"), "tavrel-quillon-journal 1\n");
    FindInterruptedBatches(state.folder());
    EXPECT_FALSE(Exists(state.file("plan-999-1")));
}

TEST(JournalFile, UnwritableFolderLeavesWriterInactive)
{
    TempDir state;
    WriteFile(state.file("file"), "x");
    JournalWriter writer(state.file("file") + "/sub");
    EXPECT_FALSE(writer.Begin(JournalKind::Rename, {{0, "/tmp/", "a", "b"}}));
    EXPECT_FALSE(writer.active());
    writer.Done(0);  // harmless
}

// Every cut of the batch: k moves made on disk, only the first `recorded` of them in the
// journal (the rest lost as a power cut loses unflushed records), then recovery either
// way must leave every file under exactly its old or exactly its new name.
TEST(JournalRecovery, EveryCutWithLostRecordsRecoversExactlyBothWays)
{
    const std::size_t total = ChainAndSwap("/").size();
    for (std::size_t k = 0; k <= total; ++k) {
        for (std::size_t recorded : {std::size_t{0}, k}) {
            for (auto choice : {RecoveryChoice::Finish, RecoveryChoice::Rollback}) {
                SCOPED_TRACE("cut " + std::to_string(k) + " recorded " + std::to_string(recorded) +
                             (choice == RecoveryChoice::Finish ? " finish" : " rollback"));
                TempDir dir, state;
                MakeFiles(dir);
                const auto moves = ChainAndSwap(dir.folder());
                {
                    JournalWriter writer(state.folder());
                    ASSERT_TRUE(writer.Begin(JournalKind::Rename, moves));
                    for (std::size_t m = 0; m < k; ++m) {
                        Move(dir, moves[m]);
                        if (m < recorded)
                            writer.Done(m);
                    }
                }
                const auto found = FindInterruptedBatches(state.folder());
                ASSERT_EQ(found.size(), 1u);
                bool ok = false;
                const auto out = RecoverBatch(found[0], choice, ok);
                ASSERT_TRUE(ok);
                const bool finish = choice == RecoveryChoice::Finish;
                EXPECT_EQ(Snapshot(dir.path()), finish ? kAfter : kBefore);
                EXPECT_EQ(out.rows, 5);
                EXPECT_EQ(out.moved + out.already, 5);
                EXPECT_TRUE(out.AllDone());
                EXPECT_TRUE(FindInterruptedBatches(state.folder()).empty());
                // A finished batch joins the history with all its rows; a rolled back one
                // renamed nothing.
                const auto history = BatchHistory(state.folder(), 20);
                ASSERT_EQ(history.size(), finish ? 1u : 0u);
                if (finish) {
                    EXPECT_EQ(history[0].renamed, 5);
                }
            }
        }
    }
}

TEST(JournalRecovery, HalfDoneLinkFallbackIsUndoneOrCompleted)
{
    for (auto choice : {RecoveryChoice::Finish, RecoveryChoice::Rollback}) {
        TempDir dir, state;
        MakeFiles(dir);
        const auto moves = ChainAndSwap(dir.folder());
        {
            JournalWriter writer(state.folder());
            ASSERT_TRUE(writer.Begin(JournalKind::Rename, moves));
            // The link step of a link-then-unlink move, killed before its unlink.
            ASSERT_EQ(link(dir.file("3.txt").c_str(), dir.file("4.txt").c_str()), 0);
        }
        bool ok = false;
        const auto out = RecoverBatch(FindInterruptedBatches(state.folder()).at(0), choice, ok);
        EXPECT_TRUE(out.AllDone());
        EXPECT_EQ(Snapshot(dir.path()), choice == RecoveryChoice::Finish ? kAfter : kBefore);
    }
}

TEST(JournalRecovery, BlockedRowGoesBackToItsOldNameAndMissingFileIsReported)
{
    TempDir dir, state;
    MakeFiles(dir);
    const auto moves = ChainAndSwap(dir.folder());
    {
        JournalWriter writer(state.folder());
        ASSERT_TRUE(writer.Begin(JournalKind::Rename, moves));
        Move(dir, moves[0]);
        Move(dir, moves[3]);  // a is under its temporary name
        writer.Done(0);
        writer.Done(3);
    }
    // Meanwhile: the swap's target "b" cannot be freed (b is removed, a stranger takes
    // "a"... ): b vanishes, and a file outside the batch takes the chain's next target.
    std::filesystem::remove(dir.file("b"));
    std::filesystem::remove(dir.file("3.txt"));
    WriteFile(dir.file("3.txt"), "stranger");

    bool ok = false;
    const auto out =
        RecoverBatch(FindInterruptedBatches(state.folder()).at(0), RecoveryChoice::Finish, ok);
    ASSERT_TRUE(ok);
    // Row 0 (1.txt→2.txt) and row 2 (already 4.txt) end at their new names. Row 1
    // (2.txt→3.txt) is blocked by the stranger and keeps its old name. Row 4 (b) is gone.
    // Row 3 (a→b) finishes through its temporary name now that b is free.
    EXPECT_EQ(Snapshot(dir.path()),
              (std::map<std::string, std::string>{
                  {"2.txt", "two"}, {"3.txt", "stranger"}, {"4.txt", "three"}, {"1.txt", "one"}, {"b", "A"}}));
    EXPECT_EQ(out.rows, 5);
    EXPECT_EQ(out.failed, 2);  // row 1 blocked; row 0 then blocked by row 1's old file
    EXPECT_EQ(out.missing, 1);
    EXPECT_EQ(out.problems.size(), 3u);
    for (const auto& name : Snapshot(dir.path()))
        EXPECT_NE(name.first, ".tq-tmp-1");
}

TEST(JournalRecovery, RowUnderTemporaryNameGoesBackWhenItsTargetIsTaken)
{
    TempDir dir, state;
    MakeFiles(dir);
    const auto moves = ChainAndSwap(dir.folder());
    {
        JournalWriter writer(state.folder());
        ASSERT_TRUE(writer.Begin(JournalKind::Rename, moves));
        for (std::size_t m = 0; m < 4; ++m)
            Move(dir, moves[m]);  // "a" is under its temporary name, "b" not yet moved
    }
    // A stranger takes "a" before recovery: rolling back brings b home, but "a" can no
    // longer be restored, so its file stays under the temporary name and is reported.
    WriteFile(dir.file("a"), "stranger");
    bool ok = false;
    const auto out =
        RecoverBatch(FindInterruptedBatches(state.folder()).at(0), RecoveryChoice::Rollback, ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(out.failed, 1);
    EXPECT_EQ(out.missing, 0);
    ASSERT_EQ(out.problems.size(), 1u);
    EXPECT_NE(out.problems[0].find(".tq-tmp-1"), std::string::npos) << out.problems[0];
    // Nothing lost, nothing replaced: the chain is back, b untouched, a's file kept.
    EXPECT_EQ(Snapshot(dir.path()),
              (std::map<std::string, std::string>{{"1.txt", "one"}, {"2.txt", "two"}, {"3.txt", "three"},
                                                  {"a", "stranger"}, {"b", "B"}, {".tq-tmp-1", "A"}}));
}

TEST(JournalHistory, NewestFirstUndoRestoresAndSkipsChangedNames)
{
    TempDir dir, state;
    MakeFiles(dir);
    auto run = [&](const std::vector<JournalMove>& moves) {
        JournalWriter writer(state.folder());
        EXPECT_TRUE(writer.Begin(JournalKind::Rename, moves));
        for (std::size_t m = 0; m < moves.size(); ++m) {
            Move(dir, moves[m]);
            writer.Done(m);
        }
        writer.Finish();
        return writer.id();
    };
    const std::string first = run(ChainAndSwap(dir.folder()));
    const std::string second = run({{0, dir.folder(), "4.txt", "four.txt"}});

    auto history = BatchHistory(state.folder(), 20);
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0].id, second);
    EXPECT_EQ(history[0].renamed, 1);
    EXPECT_EQ(history[1].id, first);
    EXPECT_EQ(history[1].renamed, 5);
    EXPECT_EQ(BatchHistory(state.folder(), 1).size(), 1u);

    // Undo the older batch: "4.txt" now carries another name, so its row is skipped; the
    // swap and the rest of the chain are undone in reverse order.
    JournalBatch older;
    ASSERT_TRUE(ReadJournal(history[1].path, older));
    const auto out = UndoJournalledBatch(state.folder(), older);
    EXPECT_EQ(out.rows, 5);
    EXPECT_EQ(out.moved, 4);
    EXPECT_EQ(out.skipped, 1);
    EXPECT_EQ(out.problems.size(), 1u);
    EXPECT_EQ(Snapshot(dir.path()),
              (std::map<std::string, std::string>{
                  {"1.txt", "one"}, {"2.txt", "two"}, {"four.txt", "three"}, {"a", "A"}, {"b", "B"}}));
    EXPECT_EQ(out.changes.size(), 4u);

    const auto all = ReadAllJournals(state.folder());
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[2].kind, JournalKind::Undo);
    EXPECT_EQ(all[2].undoes, first);
    EXPECT_EQ(all[2].id, out.journalId);
    const auto summaries = ListJournals(state.folder());
    EXPECT_TRUE(IsUndone(summaries, first));
    EXPECT_FALSE(IsUndone(summaries, second));
}

TEST(JournalHistory, OldJournalsArePrunedToTheKeptNumber)
{
    TempDir dir, state;
    WriteFile(dir.file("x0"), "x");
    for (std::size_t i = 0; i < kJournalsKept + 5; ++i) {
        JournalWriter writer(state.folder());
        const JournalMove move{0, dir.folder(), "x" + std::to_string(i), "x" + std::to_string(i + 1)};
        ASSERT_TRUE(writer.Begin(JournalKind::Rename, {move}));
        Move(dir, move);
        writer.Done(0);
        writer.Finish();
    }
    const auto all = ReadAllJournals(state.folder());
    EXPECT_EQ(all.size(), kJournalsKept);
    EXPECT_EQ(all.back().id, std::to_string(kJournalsKept + 5));
}

// The journal seen through the batch's observer seam: a batch of the engine, ordered
// (chain and swap), leaves a complete journal that the history lists, and the undo of the
// last batch is journalled as undoing it.
TEST(JournalledBatch, EngineBatchAndItsUndoAreJournalled)
{
    TempDir dir, state;
    MakeFiles(dir);
    AppState app;
    app.journalFolder = state.folder();
    const std::vector<std::pair<std::string, std::string>> rows{
        {"1.txt", "2.txt"}, {"2.txt", "3.txt"}, {"3.txt", "4.txt"}, {"a", "b"}, {"b", "a"}};
    for (const auto& [name, newName] : rows) {
        AppendRow(app, name, dir.folder());
        app.files.newNames.back() = newName;
    }
    EXPECT_EQ(RenameAllJournalled(app, true).succeeded, 5);
    EXPECT_EQ(Snapshot(dir.path()), kAfter);
    ASSERT_FALSE(app.undo.journalId.empty());

    auto history = BatchHistory(state.folder(), 20);
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history[0].id, app.undo.journalId);
    EXPECT_EQ(history[0].renamed, 5);
    JournalBatch batch;
    ASSERT_TRUE(ReadJournal(history[0].path, batch));
    EXPECT_GT(batch.moves.size(), 5u);  // the swap goes through a temporary name

    EXPECT_EQ(UndoLastRenameJournalled(app).succeeded, 5);
    EXPECT_EQ(Snapshot(dir.path()), kBefore);
    const auto all = ReadAllJournals(state.folder());
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1].kind, JournalKind::Undo);
    EXPECT_TRUE(IsUndone(ListJournals(state.folder()), history[0].id));
}

// A batch whose planned temporary name is taken on the disk picks another one: the
// journal follows, and a kill right after the step aside (before the record) is still
// recovered by finding the file under the temporary name it got.
TEST(JournalledBatch, TakenTemporaryNameIsFollowedByJournalAndRecovery)
{
    TempDir dir, state;
    WriteFile(dir.file("a"), "A");
    WriteFile(dir.file("b"), "B");
    std::string planned;
    {
        JournalWriter writer(state.folder());
        const std::vector<JournalMove> moves{{0, dir.folder(), "a", ".tq-move-000000000001-0"},
                                             {1, dir.folder(), "b", "a"},
                                             {0, dir.folder(), ".tq-move-000000000001-0", "b"}};
        ASSERT_TRUE(writer.Begin(JournalKind::Rename, moves));
        // The step aside went to another temporary name and the process died before
        // recording it.
        ASSERT_EQ(rename(dir.file("a").c_str(), dir.file(".tq-move-00000000abcd-0").c_str()), 0);
    }
    bool ok = false;
    auto out = RecoverBatch(FindInterruptedBatches(state.folder()).at(0), RecoveryChoice::Rollback, ok);
    EXPECT_TRUE(out.AllDone());
    EXPECT_EQ(Snapshot(dir.path()), (std::map<std::string, std::string>{{"a", "A"}, {"b", "B"}}));

    // The same with the change recorded: the reader follows the "t" record into the row's
    // next move.
    {
        JournalWriter writer(state.folder());
        const std::vector<JournalMove> moves{{0, dir.folder(), "a", ".tq-move-1"},
                                             {1, dir.folder(), "b", "a"},
                                             {0, dir.folder(), ".tq-move-1", "b"}};
        ASSERT_TRUE(writer.Begin(JournalKind::Rename, moves));
        ASSERT_EQ(rename(dir.file("a").c_str(), dir.file(".tq-move-2").c_str()), 0);
        writer.Renamed(0, ".tq-move-2");
        writer.Done(0);
    }
    auto found = FindInterruptedBatches(state.folder());
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].moves[0].to, ".tq-move-2");
    EXPECT_EQ(found[0].moves[2].from, ".tq-move-2");
    out = RecoverBatch(found[0], RecoveryChoice::Finish, ok);
    EXPECT_TRUE(out.AllDone());
    EXPECT_EQ(Snapshot(dir.path()), (std::map<std::string, std::string>{{"a", "B"}, {"b", "A"}}));
}

// A folder with many rows is read once instead of stat'ed row by row; the identities must
// be the same as stat gives, and a row whose file is missing has none. The moves of a small
// folder come between those of the large one, and a row's second move (from a temporary
// name) comes after them: each row still gets its own file's identity.
TEST(JournalFile, IdentitiesOfAManyRowFolderMatchStat)
{
    TempDir dir, small, state;
    std::vector<JournalMove> moves;
    std::vector<std::string> sources;
    for (int i = 0; i < 100; ++i) {
        const std::string name = "f" + std::to_string(i);
        if (i != 50)
            WriteFile(dir.file(name), name);
        moves.push_back({i, dir.folder(), name, "g" + std::to_string(i)});
        sources.push_back(dir.file(name));
        if (i == 40) {
            for (int j = 0; j < 3; ++j) {
                const std::string other = "s" + std::to_string(j);
                WriteFile(small.file(other), other);
                moves.push_back({100 + j, small.folder(), other, "t" + std::to_string(j)});
            }
        }
    }
    for (int j = 0; j < 3; ++j)
        sources.push_back(small.file("s" + std::to_string(j)));
    moves[0].to = "tmp0";
    moves.push_back({0, dir.folder(), "tmp0", "g0"});
    // Listed during the batch, listed ahead while the plan was made (its size unknown,
    // expected far smaller than it is, or far larger), or listed ahead in the wrong
    // folder: the same identities.
    const struct {
        std::string folder;
        ListingSize expected;
    } aheads[] = {{std::string(), {}},
                  {dir.folder(), {}},
                  {dir.folder(), {3, 5}},
                  {dir.folder(), {200000, 3200000}},
                  {small.folder(), {}}};
    for (const auto& ahead : aheads) {
        SCOPED_TRACE("listed ahead: " + ahead.folder + " expecting " + std::to_string(ahead.expected.entries));
        JournalWriter writer(state.folder());
        if (!ahead.folder.empty())
            writer.ListAhead(ahead.folder, {}, ahead.expected);
        ASSERT_TRUE(writer.Begin(JournalKind::Rename, moves));
        JournalBatch batch;
        ASSERT_TRUE(ReadJournal(writer.path(), batch));
        // Identities are kept per move; a row's moves share its file's.
        ASSERT_EQ(batch.identities.size(), moves.size());
        for (std::size_t m = 0; m < moves.size(); ++m) {
            const auto row = static_cast<std::size_t>(moves[m].row);
            struct stat st;
            if (row == 50) {
                EXPECT_EQ(batch.identities[m], FileIdentity{});
                continue;
            }
            ASSERT_EQ(lstat(sources[row].c_str(), &st), 0);
            EXPECT_EQ(batch.identities[m], (FileIdentity{st.st_dev, st.st_ino})) << m;
        }
        writer.Finish();
    }
}

// A batch that finishes in the window between a recovery's first look at its journal and
// the lock is never taken for interrupted: neither by the search for interrupted batches
// nor by a recovery that takes over a batch found earlier. The hook runs the other
// process's step exactly in that window.
TEST(JournalRecovery, BatchFinishedJustBeforeTheLockIsLeftAlone)
{
    struct HookGuard {
        ~HookGuard() { SetJournalLockHookForTests({}); }
    } guard;
    for (auto choice : {RecoveryChoice::Rollback, RecoveryChoice::Finish}) {
        // The batch's own process writes its end while the search looks at the journal.
        TempDir dir, state;
        MakeFiles(dir);
        const auto moves = ChainAndSwap(dir.folder());
        auto writer = std::make_unique<JournalWriter>(state.folder());
        ASSERT_TRUE(writer->Begin(JournalKind::Rename, moves));
        for (std::size_t m = 0; m < moves.size(); ++m) {
            Move(dir, moves[m]);
            writer->Done(m);
        }
        int calls = 0;
        SetJournalLockHookForTests([&](const std::string&) {
            ++calls;
            writer->Finish();
        });
        EXPECT_TRUE(FindInterruptedBatches(state.folder()).empty());
        EXPECT_EQ(calls, 1);
        SetJournalLockHookForTests({});
        EXPECT_EQ(Snapshot(dir.path()), kAfter);
        EXPECT_EQ(BatchHistory(state.folder(), 20).size(), 1u);

        // A batch found interrupted is recovered by another process (the other choice)
        // before this recovery takes its lock: this one must act on the journal as it
        // reads then, complete, and change nothing.
        TempDir dir2, state2;
        MakeFiles(dir2);
        const auto moves2 = ChainAndSwap(dir2.folder());
        {
            JournalWriter dying(state2.folder());
            ASSERT_TRUE(dying.Begin(JournalKind::Rename, moves2));
            for (std::size_t m = 0; m < 3; ++m) {
                Move(dir2, moves2[m]);
                dying.Done(m);
            }
        }
        const auto found = FindInterruptedBatches(state2.folder());
        ASSERT_EQ(found.size(), 1u);
        const auto other = choice == RecoveryChoice::Rollback ? RecoveryChoice::Finish : RecoveryChoice::Rollback;
        SetJournalLockHookForTests([&](const std::string&) {
            SetJournalLockHookForTests({});
            bool otherOk = false;
            RecoverBatch(found[0], other, otherOk);
            EXPECT_TRUE(otherOk);
        });
        bool ok = true;
        const auto out = RecoverBatch(found[0], choice, ok);
        EXPECT_FALSE(ok);
        EXPECT_TRUE(out.completeBefore);
        EXPECT_EQ(out.moved, 0);
        EXPECT_EQ(Snapshot(dir2.path()), other == RecoveryChoice::Finish ? kAfter : kBefore);
        JournalBatch after;
        ASSERT_TRUE(ReadJournal(found[0].path, after));
        EXPECT_TRUE(after.complete);
        EXPECT_TRUE(FindInterruptedBatches(state2.folder()).empty());
    }
}

// An undo from the history is a batch of its own: without its journal it moves nothing.
TEST(JournalHistory, UndoWithoutItsJournalMovesNothing)
{
    TempDir dir, state;
    MakeFiles(dir);
    const auto moves = ChainAndSwap(dir.folder());
    JournalWriter writer(state.folder());
    ASSERT_TRUE(writer.Begin(JournalKind::Rename, moves));
    for (std::size_t m = 0; m < moves.size(); ++m) {
        Move(dir, moves[m]);
        writer.Done(m);
    }
    writer.Finish();
    JournalBatch batch;
    ASSERT_TRUE(ReadJournal(writer.path(), batch));

    WriteFile(state.file("file"), "x");
    const auto out = UndoJournalledBatch(state.file("file") + "/journals/", batch);
    EXPECT_EQ(out.journalError, ENOTDIR);
    EXPECT_EQ(out.moved, 0);
    EXPECT_EQ(Snapshot(dir.path()), kAfter);

    const auto undone = UndoJournalledBatch(state.folder(), batch);
    EXPECT_EQ(undone.journalError, 0);
    EXPECT_EQ(undone.moved, 5);
    EXPECT_EQ(Snapshot(dir.path()), kBefore);
}

// Recovery and undo move only the files their journal recorded, and a journal that cannot
// be read whole is named with its damaged lines while what can be read of it is acted on.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "TestUtil.h"
#include "rename/Journal.h"
#include "rename/JournalRecovery.h"
#include "rename/JournalStore.h"

using testutil::Exists;
using testutil::Files;
using testutil::ReadFile;
using testutil::Snapshot;
using testutil::TempDir;
using testutil::WriteFile;

namespace {

// The whole journal of a batch the history lists (from the journal's first and last lines).
JournalBatch Whole(const JournalSummary& summary)
{
    JournalBatch batch;
    EXPECT_TRUE(ReadJournal(summary.path, batch));
    return batch;
}

bool Contains(const std::vector<std::string>& lines, const std::string& part)
{
    for (const auto& line : lines)
        if (line.find(part) != std::string::npos)
            return true;
    return false;
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const auto& line : lines)
        text += line + "\n";
    return text;
}

// Three rows a→a2, b→b2, c→c2 planned (begun, nothing moved yet) and the journal's path.
std::string BeginThree(const TempDir& dir, const TempDir& state)
{
    for (const char* name : {"a", "b", "c"})
        WriteFile(dir.file(name), name);
    JournalWriter writer(state.folder());
    EXPECT_TRUE(writer.Begin(JournalKind::Rename, {{0, dir.folder(), "a", "a2"},
                                                   {1, dir.folder(), "b", "b2"},
                                                   {2, dir.folder(), "c", "c2"}}));
    return writer.path();  // dropped without its end: interrupted
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(text.substr(start, nl - start));
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

std::string Unlines(const std::vector<std::string>& lines, bool lastBreak = true)
{
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i)
        text += lines[i] + (i + 1 < lines.size() || lastBreak ? "\n" : "");
    return text;
}



// After a crash, a recorded name that holds another file than the one recorded is not the
// row's file: neither finishing nor rolling back moves it. A row the journal has no
// identity for is never moved by its names alone.
TEST(JournalIdentity, RecoveryMovesOnlyTheRecordedFile)
{
    struct Case {
        const char* title;
        bool replaceA;       // "a" replaced by a stranger after the plan was written
        bool noIdentityForA;  // the journal's line for "a" has identity 0/0
        const char* reason;
    };
    const std::vector<Case> cases{
        {"replaced under its old name", true, false, "文件已被替换，跳过"},
        {"no identity recorded", false, true, "日志中没有这个文件的身份，跳过"},
    };
    for (const auto& c : cases) {
        for (auto choice : {RecoveryChoice::Finish, RecoveryChoice::Rollback}) {
            SCOPED_TRACE(std::string(c.title) + (choice == RecoveryChoice::Finish ? " finish" : " rollback"));
            TempDir dir, state;
            const std::string path = BeginThree(dir, state);
            TempDir elsewhere;  // keeps the first file, so that its inode is not reused
            if (c.replaceA) {
                std::filesystem::rename(dir.file("a"), elsewhere.file("a"));
                WriteFile(dir.file("a"), "stranger");
            }
            if (c.noIdentityForA) {
                auto lines = Lines(ReadFile(path));
                const auto first = lines[2].find(' ', 2);
                const auto third = lines[2].find(' ', lines[2].find(' ', first + 1) + 1);
                lines[2] = "m 0 0 0" + lines[2].substr(third);
                WriteFile(path, Unlines(lines));
            }
            bool ok = false;
            const auto found = FindInterruptedBatches(state.folder());
            ASSERT_EQ(found.size(), 1u);
            EXPECT_FALSE(found[0].damaged()) << Joined(DamageLines(found[0]));
            const auto out = RecoverBatch(found[0], choice, ok);
            ASSERT_TRUE(ok);
            const bool finish = choice == RecoveryChoice::Finish;
            Files expected{{"a", c.replaceA ? "stranger" : "a"}};
            expected[finish ? "b2" : "b"] = "b";
            expected[finish ? "c2" : "c"] = "c";
            EXPECT_EQ(Snapshot(dir.path()), expected);
            EXPECT_EQ(out.skipped, 1);
            EXPECT_EQ(out.moved + out.already, 2);
            EXPECT_FALSE(out.AllDone());
            EXPECT_TRUE(Contains(out.problems, c.reason)) << Joined(out.problems);
        }
    }
}

// Two hard links of one file are two sources of an ordered chain (2→3 runs before 1→2).
// Before any move, rolling back must leave both names and finishing must move both; no
// name is ever removed for being a second link of a row's file.
TEST(JournalIdentity, ChainOverTwoLinksOfOneFileLosesNoName)
{
    for (auto choice : {RecoveryChoice::Rollback, RecoveryChoice::Finish}) {
        SCOPED_TRACE(choice == RecoveryChoice::Finish ? "finish" : "rollback");
        TempDir dir, state;
        WriteFile(dir.file("1.txt"), "same");
        ASSERT_EQ(link(dir.file("1.txt").c_str(), dir.file("2.txt").c_str()), 0);
        {
            JournalWriter writer(state.folder());
            ASSERT_TRUE(writer.Begin(JournalKind::Rename,
                                     {{1, dir.folder(), "2.txt", "3.txt"}, {0, dir.folder(), "1.txt", "2.txt"}}));
        }
        bool ok = false;
        const auto out = RecoverBatch(FindInterruptedBatches(state.folder()).at(0), choice, ok);
        ASSERT_TRUE(ok);
        EXPECT_TRUE(out.AllDone()) << Joined(out.problems);
        if (choice == RecoveryChoice::Rollback) {
            EXPECT_EQ(Snapshot(dir.path()), (Files{{"1.txt", "same"}, {"2.txt", "same"}}));
        } else {
            EXPECT_EQ(Snapshot(dir.path()), (Files{{"2.txt", "same"}, {"3.txt", "same"}}));
        }
        struct stat st;
        ASSERT_EQ(lstat(dir.file(choice == RecoveryChoice::Rollback ? "1.txt" : "2.txt").c_str(), &st), 0);
        EXPECT_EQ(st.st_nlink, 2u);
    }
}

// Undo of a complete batch: a file that now carries the batch's new name but is not the
// one the batch renamed is left alone and named.
TEST(JournalIdentity, UndoSkipsAReplacedFile)
{
    TempDir dir, state;
    for (const char* name : {"a", "b"})
        WriteFile(dir.file(name), name);
    JournalWriter writer(state.folder());
    ASSERT_TRUE(writer.Begin(JournalKind::Rename, {{0, dir.folder(), "a", "a2"}, {1, dir.folder(), "b", "b2"}}));
    std::filesystem::rename(dir.file("a"), dir.file("a2"));
    writer.Done(0);
    std::filesystem::rename(dir.file("b"), dir.file("b2"));
    writer.Done(1);
    writer.Finish();
    TempDir elsewhere;  // keeps the renamed file, so that its inode is not reused
    std::filesystem::rename(dir.file("a2"), elsewhere.file("a2"));
    WriteFile(dir.file("a2"), "stranger");

    const auto out = UndoJournalledBatch(state.folder(), Whole(BatchHistory(state.folder(), 20).at(0)));
    EXPECT_EQ(out.skipped, 1);
    EXPECT_EQ(out.moved, 1);
    EXPECT_TRUE(Contains(out.problems, "a2：文件已被替换，跳过")) << Joined(out.problems);
    EXPECT_EQ(Snapshot(dir.path()), (Files{{"a2", "stranger"}, {"b", "b"}}));
}

// A chain (b→c, then a→b) whose last file was replaced: the undo leaves the stranger under
// "c" and still gives the other file its old name, though its way back no longer waits for
// the skipped row; a swap (a↔b through a temporary name) with one file replaced undoes
// nothing and names the replaced row, since the other row's old name is taken.
TEST(JournalIdentity, UndoOfAChainOrASwapWithAReplacedFile)
{
    struct Case {
        const char* title;
        std::vector<JournalMove> plan;  // made in order, each recorded done
        const char* replaced;           // the name whose file is then replaced by a stranger
        int moved;
        Files after;
    };
    const std::vector<Case> cases{
        {"chain", {{1, "", "b", "c"}, {0, "", "a", "b"}}, "c", 1, {{"a", "a"}, {"c", "stranger"}}},
        {"swap",
         {{0, "", "a", ".tq-move-1"}, {1, "", "b", "a"}, {0, "", ".tq-move-1", "b"}},
         "b",
         0,
         {{"a", "b"}, {"b", "stranger"}}},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.title);
        TempDir dir, state, elsewhere;  // elsewhere keeps the replaced file: its inode is not reused
        WriteFile(dir.file("a"), "a");
        WriteFile(dir.file("b"), "b");
        for (auto& move : c.plan)
            move.folder = dir.folder();
        JournalWriter writer(state.folder());
        ASSERT_TRUE(writer.Begin(JournalKind::Rename, c.plan));
        for (std::size_t m = 0; m < c.plan.size(); ++m) {
            std::filesystem::rename(dir.file(c.plan[m].from), dir.file(c.plan[m].to));
            writer.Done(m);
        }
        writer.Finish();
        std::filesystem::rename(dir.file(c.replaced), elsewhere.file(c.replaced));
        WriteFile(dir.file(c.replaced), "stranger");

        const auto out = UndoJournalledBatch(state.folder(), Whole(BatchHistory(state.folder(), 20).at(0)));
        EXPECT_EQ(out.skipped, 1);
        EXPECT_EQ(out.moved, c.moved);
        EXPECT_TRUE(Contains(out.problems, std::string(c.replaced) + "：文件已被替换，跳过")) << Joined(out.problems);
        EXPECT_EQ(Snapshot(dir.path()), c.after);
    }
}

// One damaged line of a journal (as a bad byte or a cut would leave it): the journal is
// listed with the line and what was wrong with it; recovery acts on the rows that can
// still be read and leaves the others as they are.
TEST(JournalDamage, DamagedLineIsNamedAndTheRestIsRecovered)
{
    struct Case {
        const char* title;
        int line;          // the line changed (from 1)
        std::string with;  // its new text; "{f}" stands for the folder
        int damagedLine;   // the line named
        const char* what;
        bool rowBUntouched;  // row b (line 4) cannot be read and stays
        bool anythingMoves;
    };
    const std::vector<Case> cases{
        {"bad escape in a plan line", 4, "m 1 {id} {f} b%zz b2", 4, "转义无法读取", true, true},
        {"row number not a number", 4, "m x {id} {f} b b2", 4, "数字无法读取", true, true},
        {"plan line cut short", 4, "m 1 {id} {f} b", 4, "字段数不对", true, true},
        {"folder that is not absolute", 4, "m 1 {id} tmp/ b b2", 4, "不是绝对路径", true, true},
        {"name that leaves its folder", 4, "m 1 {id} {f} b ../b2", 4, "文件名无效", true, true},
        {"unknown line", 6, "begxn", 6, "无法识别的行", false, true},
        {"record of no move", 7, "d 99", 7, "记录指向不存在的移动", false, true},
        {"first line", 1, "tavrel-quillon-journal 9", 1, "不是更名日志", true, false},
        {"batch line", 2, "batch rename soon", 2, "批次行无法读取", true, false},
    };
    for (const auto& c : cases) {
        for (auto choice : {RecoveryChoice::Finish, RecoveryChoice::Rollback}) {
            const bool finish = choice == RecoveryChoice::Finish;
            SCOPED_TRACE(std::string(c.title) + (finish ? " finish" : " rollback"));
            TempDir dir, state;
            const std::string path = BeginThree(dir, state);
            // a has moved, and its record reached the journal: line 7.
            std::filesystem::rename(dir.file("a"), dir.file("a2"));
            auto lines = Lines(ReadFile(path));
            ASSERT_EQ(lines.size(), 6u);
            lines.push_back("d 0");
            std::string with = c.with;
            {
                // "{id}" is row b's recorded identity, "{f}" the folder as written.
                std::vector<std::string> f;
                std::size_t start = 0;
                for (std::size_t sp; (sp = lines[3].find(' ', start)) != std::string::npos; start = sp + 1)
                    f.push_back(lines[3].substr(start, sp - start));
                for (std::size_t at; (at = with.find("{id}")) != std::string::npos;)
                    with.replace(at, 4, f[2] + " " + f[3]);
                for (std::size_t at; (at = with.find("{f}")) != std::string::npos;)
                    with.replace(at, 3, f[4]);
            }
            lines[static_cast<std::size_t>(c.line - 1)] = with;
            const std::string text = Unlines(lines);
            WriteFile(path, text);

            const auto found = FindInterruptedBatches(state.folder());
            ASSERT_EQ(found.size(), 1u);
            ASSERT_TRUE(found[0].damaged());
            const auto listed = DamageLines(found[0]);
            EXPECT_TRUE(Contains(listed, "日志已损坏：" + path + "，第 " + std::to_string(c.damagedLine) + " 行：") &&
                        Contains(listed, c.what))
                << Joined(listed);

            bool ok = false;
            const auto out = RecoverBatch(found[0], choice, ok);
            ASSERT_TRUE(ok);
            EXPECT_FALSE(out.AllDone());
            EXPECT_GE(out.damaged, 1);
            EXPECT_TRUE(Contains(out.problems, c.what)) << Joined(out.problems);

            Files expected;
            if (!c.anythingMoves) {
                expected = {{"a2", "a"}, {"b", "b"}, {"c", "c"}};
                // Not trusted as a journal: not a byte of it changes.
                EXPECT_EQ(ReadFile(path), text);
            } else {
                expected[finish ? "a2" : "a"] = "a";
                expected[finish && !c.rowBUntouched ? "b2" : "b"] = "b";
                expected[finish ? "c2" : "c"] = "c";
                // Recovered as far as it could be read: complete, and not found again.
                EXPECT_TRUE(FindInterruptedBatches(state.folder()).empty());
            }
            EXPECT_EQ(Snapshot(dir.path()), expected);
        }
    }
}

// A complete batch whose journal has a damaged plan line is still in the history, with
// the rows that can be read, and their undo leaves the unreadable row alone.
TEST(JournalDamage, CompleteBatchWithADamagedLineIsListedAndUndoneAsFarAsItReads)
{
    TempDir dir, state;
    for (const char* name : {"a", "b"})
        WriteFile(dir.file(name), name);
    std::string path;
    {
        JournalWriter writer(state.folder());
        ASSERT_TRUE(writer.Begin(JournalKind::Rename, {{0, dir.folder(), "a", "a2"}, {1, dir.folder(), "b", "b2"}}));
        std::filesystem::rename(dir.file("a"), dir.file("a2"));
        writer.Done(0);
        std::filesystem::rename(dir.file("b"), dir.file("b2"));
        writer.Done(1);
        writer.Finish();
        path = writer.path();
    }
    auto lines = Lines(ReadFile(path));
    lines[3][0] = 'M';  // row b's plan line
    WriteFile(path, Unlines(lines));

    const auto history = BatchHistory(state.folder(), 20);
    ASSERT_EQ(history.size(), 1u);
    EXPECT_TRUE(history[0].damaged());
    EXPECT_EQ(history[0].renamed, 1);
    const auto out = UndoJournalledBatch(state.folder(), Whole(history[0]));
    EXPECT_EQ(out.moved, 1);
    EXPECT_EQ(out.damaged, 1);
    EXPECT_TRUE(Contains(out.problems, "第 4 行")) << Joined(out.problems);
    EXPECT_EQ(Snapshot(dir.path()), (Files{{"a", "a"}, {"b2", "b"}}));
}

// The plan lines as read: the folder of each line, whether the lines of one folder follow
// one another or not (a folder written with escapes too), and the check that a row's moves
// lead one into the next, which names the row's first line when they do not.
TEST(JournalDamage, PlanLinesAreReadWithTheirOwnFoldersAndRowsMustJoin)
{
    struct Case {
        const char* title;
        std::vector<std::string> plan;     // the "m" lines
        std::vector<std::string> folders;  // each move's folder as read ("" when unreadable)
        int damagedLine;                   // 0: none
        const char* what;
    };
    const std::vector<Case> cases{
        {"one folder, then another, then the first again",
         {"m 0 1 1 /a/ x y", "m 1 1 2 /a/ u v", "m 2 1 3 /b%20c/ p q", "m 3 1 4 /b%20c/ r s", "m 4 1 5 /a/ t w"},
         {"/a/", "/a/", "/b c/", "/b c/", "/a/"},
         0,
         ""},
        {"an unreadable line between two of one folder",
         {"m 0 1 1 /a/ x y", "m 1 1 2 /a/ u%zz v", "m 2 1 3 /a/ p q"},
         {"/a/", "", "/a/"},
         4,
         "转义无法读取"},
        {"a relative folder after an absolute one",
         {"m 0 1 1 /a/ x y", "m 1 1 2 a/ u v"},
         {"/a/", ""},
         4,
         "不是绝对路径"},
        {"a row's two moves through a temporary name",
         {"m 0 1 1 /a/ x .t", "m 1 1 2 /a/ y x", "m 0 1 1 /a/ .t y"},
         {"/a/", "/a/", "/a/"},
         0,
         ""},
        {"a row's second move from another name",
         {"m 0 1 1 /a/ x .t", "m 1 1 2 /a/ y x", "m 0 1 1 /a/ .u y"},
         {"/a/", "/a/", "/a/"},
         3,
         "对不上"},
        {"a row's second move in another folder",
         {"m 0 1 1 /a/ x .t", "m 0 1 1 /b/ .t y"},
         {"/a/", "/b/"},
         3,
         "对不上"},
        {"rows numbered far past the plan",
         {"m 900000 1 1 /a/ x .t", "m 5 1 2 /a/ y z", "m 900000 1 1 /a/ .u y"},
         {"/a/", "/a/", "/a/"},
         3,
         "对不上"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        std::vector<std::string> lines{"tavrel-quillon-journal 1", "batch rename 1700000000"};
        lines.insert(lines.end(), c.plan.begin(), c.plan.end());
        lines.push_back("begin");
        lines.push_back("end");
        JournalBatch batch;
        ParseJournal(Unlines(lines), batch);
        ASSERT_EQ(batch.moves.size(), c.folders.size());
        for (std::size_t m = 0; m < c.folders.size(); ++m) {
            if (c.folders[m].empty())
                EXPECT_TRUE(batch.unreadable[m]) << m;
            else
                EXPECT_EQ(batch.moves[m].folder, c.folders[m]) << m;
        }
        if (c.damagedLine == 0) {
            EXPECT_FALSE(batch.damaged()) << Joined(DamageLines(batch));
            EXPECT_TRUE(std::none_of(batch.unreadable.begin(), batch.unreadable.end(), [](char u) { return u; }));
        } else {
            ASSERT_EQ(batch.damage.size(), 1u) << Joined(DamageLines(batch));
            EXPECT_EQ(batch.damage[0].line, c.damagedLine);
            EXPECT_NE(batch.damage[0].what.find(c.what), std::string::npos) << batch.damage[0].what;
        }
    }
}

// A journal is read in pieces as they come from the file: wherever the pieces are cut
// (inside a line, inside an escaped name, right after a line break), the batch read is the
// one its whole text gives, damage and the ignored last line without its break included.
TEST(JournalDamage, PiecesCutAnywhereReadAsTheWholeText)
{
    const std::string text = Unlines(
        {"tavrel-quillon-journal 1", "batch rename 1700000000", "m 0 5 11 /a%20b/ x .tq-move-1",
         "m 1 5 12 /a%20b/ y x", "m 0 5 11 /a%20b/ .tq-move-1 y", "m 2 5 13 /c/ %25p q", "m 3 5 14 relative/ r s",
         "begin", "d 0", "t 1 x2", "d 1", "f 2", "d 9", "r 0", "end 1", "m 4 5 15 /c/ u v", "d 3"},
        false);
    JournalBatch whole;
    ParseJournal(text, whole);
    ASSERT_EQ(whole.moves.size(), 5u);
    ASSERT_TRUE(whole.complete);
    ASSERT_EQ(whole.damage.size(), 3u) << Joined(DamageLines(whole));  // relative, d 9, late plan line
    const auto same = [&whole](const JournalBatch& b) {
        EXPECT_EQ(b.moves, whole.moves);
        EXPECT_EQ(b.identities, whole.identities);
        EXPECT_EQ(b.done, whole.done);
        EXPECT_EQ(b.failed, whole.failed);
        EXPECT_EQ(b.unreadable, whole.unreadable);
        EXPECT_EQ(DamageLines(b), DamageLines(whole));
        EXPECT_EQ(b.begun, whole.begun);
        EXPECT_EQ(b.complete, whole.complete);
        EXPECT_EQ(b.time, whole.time);
    };
    // Pieces of one size throughout, and two pieces cut at every place.
    for (std::size_t size : {1u, 2u, 3u, 7u, 16u}) {
        SCOPED_TRACE(size);
        JournalBatch b;
        JournalParser parser(b, 20);
        for (std::size_t at = 0; at < text.size(); at += size)
            parser.Feed(std::string_view(text).substr(at, size));
        parser.Finish();
        same(b);
    }
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        SCOPED_TRACE(cut);
        JournalBatch b;
        JournalParser parser(b, 20);
        parser.Feed(std::string_view(text).substr(0, cut));
        parser.Feed(std::string_view(text).substr(cut));
        parser.Finish();
        same(b);
    }
}

}  // namespace

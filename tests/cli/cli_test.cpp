// The command line run as a separate process on temporary folders: a table of invocations
// with the output and exit status each must give and the files each must leave.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "BatchShapes.h"
#include "CliRunner.h"
#include "TestUtil.h"

using testutil::ReadFile;
using testutil::TempDir;
using testutil::WriteFile;

namespace {

using Files = std::map<std::string, std::string>;

// Maps each entry directly inside the folder (not below it) to its contents, or to "<dir>" for a
// subfolder. Being a std::map, two snapshots compare equal whatever order the listing gave, so a
// test can match the whole folder, names and contents, in one comparison.
Files Snapshot(const std::filesystem::path& root)
{
    Files out;
    for (const auto& e : std::filesystem::directory_iterator(root))
        out[e.path().filename().string()] = e.is_directory() ? "<dir>" : ReadFile(e.path().string());
    return out;
}

// "{d}" in an argument or an expected text stands for the work folder (no "/" at the end).
std::string Expand(std::string text, const std::string& folder)
{
    // Replaces each "{d}", always searching from the front, until none is left. For example
    // "{d}/b.txt" with folder "/tmp/w" becomes "/tmp/w/b.txt". The expected texts write "{d}/"
    // wherever the program prints the folder with its trailing slash.
    for (std::size_t at; (at = text.find("{d}")) != std::string::npos;)
        text.replace(at, 3, folder);
    return text;
}

// One row of the table: the files to create, the arguments (with "{d}"), and the exit status,
// stdout, stderr and final files the run must give.
struct Case {
    const char* title;
    // Name and content of each file written into the empty work folder before the run; an empty
    // map leaves the folder empty.
    Files before;
    std::vector<std::string> args;
    // The expected exit status. The rows use 0 for success, 1 when a row or an operation fails,
    // and 2 for a usage fault. For status 2 the test also checks that no journal folder was
    // created.
    int status;
    std::string out;       // exact stdout, or "*" for not checked
    std::string errHas;    // a part stderr must contain ("" : stderr must be empty)
    Files after;           // empty: the files must be as before
};

const std::vector<Case>& Cases()
{
    // Built once, on first call. The printed batch number is 1 because each row runs on fresh
    // folders with no earlier journal. In the shift rows, "1.txt" and "2.txt" numbered from 2 want
    // "2.txt" and "3.txt". In row order the first move meets the existing "2.txt" and fails while
    // the second succeeds, leaving "1.txt" and "3.txt". With --order, "2.txt" moves to "3.txt"
    // first, so both moves succeed.
    static const std::vector<Case> cases{
        {"numbering preview", {{"b.txt", "B"}, {"a.txt", "A"}},
         {"preview", "--number", "--prefix", "x", "--digits", "2", "--start", "7", "{d}"}, 0,
         "a.txt\tx07.txt\nb.txt\tx08.txt\n", "", {}},
        {"numbering of the extension only", {{"a.txt", "A"}},
         {"preview", "--number", "--ext", "bak", "--ext-digits", "2", "--scope", "ext", "{d}"}, 0,
         "a.txt\ta.bak00\n", "", {}},
        {"preview marks a held target and exits 1", {{"a.txt", "A"}, {"b.txt", "B"}},
         {"preview", "--replace", "a", "--with", "b", "{d}"}, 1,
         "a.txt\tb.txt\t目标已存在（第 2 行的文件）\nb.txt\tb.txt\n", "", {}},
        {"preview marks two rows wanting one name", {{"a1.txt", "1"}, {"a2.txt", "2"}},
         {"preview", "--replace", "1", "--with", "2", "--scope", "all", "{d}"}, 1, "*", "", {}},
        {"files added as given, in the order given", {{"a.txt", "A"}, {"b.txt", "B"}},
         {"preview", "--case", "upper", "{d}/b.txt", "{d}/a.txt"}, 0, "b.txt\tB.TXT\na.txt\tA.TXT\n", "", {}},
        {"letter case of the extension only", {{"a.txt", "A"}},
         {"preview", "--case", "upper", "--scope", "ext", "{d}"}, 0, "a.txt\ta.TXT\n", "", {}},
        {"first letter upper, name only", {{"song one.MP3", "S"}},
         {"preview", "--case", "first-upper", "--scope", "name", "{d}"}, 0, "song one.MP3\tSong one.MP3\n", "", {}},
        {"insert at the end of the name and of the extension", {{"ab.txt", "A"}},
         {"preview", "--insert", "X", "--at-end", "--ext-insert", "Y", "--ext-at-end", "{d}"}, 0,
         "ab.txt\tabX.txtY\n", "", {}},
        {"insert at a position", {{"ab.txt", "A"}},
         {"preview", "--insert", "-", "--at", "2", "{d}"}, 0, "ab.txt\ta-b.txt\n", "", {}},
        {"preview as JSON", {{"a b.txt", "A"}},
         {"preview", "--case", "upper", "--json", "{d}"}, 0,
         "[\n {\"folder\":\"{d}/\",\"old\":\"a b.txt\",\"new\":\"A B.TXT\",\"status\":\"ok\",\"reason\":\"\"}\n]\n", "", {}},
        {"rename replaces spaces", {{"a b.txt", "A"}, {"c.txt", "C"}},
         {"rename", "--replace", " ", "--with", "_", "{d}"}, 0,
         "a b.txt\ta_b.txt\t更名成功\nc.txt\tc.txt\t未改变\n文件更名完毕！\n批次编号：1\n", "",
         {{"a_b.txt", "A"}, {"c.txt", "C"}}},
        {"empty replacement deletes", {{"old-name.txt", "A"}},
         {"rename", "--replace", "old-", "--with", "", "{d}"}, 0, "*", "", {{"name.txt", "A"}}},
        {"rename with a failed row exits 1 and gives the reason", {{"a.txt", "A"}, {"b.txt", "B"}},
         {"rename", "--replace", "a", "--with", "b", "{d}"}, 1,
         "a.txt\tb.txt\t更名失败\t目标已存在\nb.txt\tb.txt\t未改变\n文件总数：2 个文件\n\n1 个文件更名成功！\n1 个文件更名失败！\n批次编号：1\n",
         "", {}},
        {"rename where no row can move says nothing of its journal", {{"a", "A"}},
         {"rename", "--replace", "a", "--with", "", "--scope", "all", "{d}"}, 1, "*", "", {}},
        {"a shift fails in row order", {{"1.txt", "one"}, {"2.txt", "two"}},
         {"rename", "--number", "--start", "2", "{d}"}, 1, "*", "", {{"1.txt", "one"}, {"3.txt", "two"}}},
        {"a shift succeeds with --order", {{"1.txt", "one"}, {"2.txt", "two"}},
         {"rename", "--number", "--start", "2", "--order", "{d}"}, 0, "*", "", {{"2.txt", "one"}, {"3.txt", "two"}}},
        {"a swap succeeds with --order", {{"1.txt", "one"}, {"2.txt", "two"}},
         {"rename", "--number", "--start", "1", "--order", "{d}/2.txt", "{d}/1.txt"}, 0, "*", "",
         {{"1.txt", "two"}, {"2.txt", "one"}}},
        {"preview of a swap is clean with --order only", {{"1.txt", "one"}, {"2.txt", "two"}},
         {"preview", "--number", "--start", "1", "--order", "{d}/2.txt", "{d}/1.txt"}, 0,
         "2.txt\t1.txt\n1.txt\t2.txt\n", "", {}},
        {"rename as JSON", {{"x.txt", "X"}},
         {"rename", "--insert", "new-", "--json", "{d}"}, 0,
         "[\n {\"folder\":\"{d}/\",\"old\":\"x.txt\",\"new\":\"new-x.txt\",\"status\":\"renamed\",\"reason\":\"\"}\n]\n",
         "", {{"new-x.txt", "X"}}},
        // Names that would break a line or a field are escaped; JSON carries names that
        // are not UTF-8 as a readable text and their exact bytes in base64.
        {"tab in a name", {{"a\tb.txt", "A"}}, {"preview", "--case", "upper", "{d}"}, 0,
         "a\\tb.txt\tA\\tB.TXT\n", "", {}},
        {"newline in a name", {{"a\nb.txt", "A"}}, {"preview", "--case", "upper", "{d}"}, 0,
         "a\\nb.txt\tA\\nB.TXT\n", "", {}},
        {"backslash in a name", {{"a\\b.txt", "A"}}, {"preview", "--case", "upper", "{d}"}, 0,
         "a\\\\b.txt\tA\\\\B.TXT\n", "", {}},
        {"renamed rows escaped too", {{"a\tb.txt", "A"}}, {"rename", "--case", "upper", "{d}"}, 0,
         "a\\tb.txt\tA\\tB.TXT\t更名成功\n文件更名完毕！\n批次编号：1\n", "", {{"A\tB.TXT", "A"}}},
        {"newline in a name, JSON", {{"a\nb", "A"}}, {"preview", "--case", "upper", "--json", "{d}"}, 0,
         "[\n {\"folder\":\"{d}/\",\"old\":\"a\\nb\",\"new\":\"A\\nB\",\"status\":\"ok\",\"reason\":\"\"}\n]\n", "",
         {}},
        {"name not UTF-8, JSON", {{"caf\xe9.txt", "A"}}, {"preview", "--case", "upper", "--json", "{d}"}, 0,
         "[\n {\"folder\":\"{d}/\",\"old\":\"caf\\\\xe9.txt\",\"old_bytes\":\"Y2Fm6S50eHQ=\","
         "\"new\":\"CAF\\\\xe9.TXT\",\"new_bytes\":\"Q0FG6S5UWFQ=\",\"status\":\"ok\",\"reason\":\"\"}\n]\n",
         "", {}},
        {"name not UTF-8 of one and two bytes, JSON", {{"\xff", "A"}, {"a\xff", "B"}},
         {"preview", "--case", "upper", "--json", "{d}"}, 0,
         "[\n {\"folder\":\"{d}/\",\"old\":\"a\\\\xff\",\"old_bytes\":\"Yf8=\",\"new\":\"A\\\\xff\",\"new_bytes\":"
         "\"Qf8=\",\"status\":\"ok\",\"reason\":\"\"},\n {\"folder\":\"{d}/\",\"old\":\"\\\\xff\",\"old_bytes\":"
         "\"/w==\",\"new\":\"\\\\xff\",\"new_bytes\":\"/w==\",\"status\":\"ok\",\"reason\":\"\"}\n]\n",
         "", {}},
        {"tags set refuses a text that is not UTF-8", {{"a.mp3", "A"}},
         {"tags", "set", "{d}/a.mp3", "--title", "caf\xe9"}, 2, "", "--title 的值不是有效的 UTF-8 文本", {}},
        {"tags set refuses a cut UTF-8 character", {{"a.mp3", "A"}},
         {"tags", "set", "{d}/a.mp3", "--v1", "--artist", "\xe4\xb8"}, 2, "", "--artist 的值不是有效的 UTF-8 文本", {}},
        // Usage faults: exit 2, the argument named on stderr, nothing touched.
        {"no rule", {{"a.txt", "A"}}, {"preview", "{d}"}, 2, "", "缺少规则", {}},
        {"an option of the earlier rule after a later one", {{"a.txt", "A"}},
         {"rename", "--number", "--case", "upper", "--digits", "3", "{d}"}, 2, "",
         "--digits 只能与 --number 一起使用", {}},
        {"number that is not one", {{"a.txt", "A"}}, {"rename", "--number", "--digits", "two", "{d}"}, 2, "",
         "--digits 的值不是整数：“two”", {}},
        {"bad scope", {{"a.txt", "A"}}, {"rename", "--case", "lower", "--scope", "both", "{d}"}, 2, "",
         "--scope 的值只能是", {}},
        {"bad case mode", {{"a.txt", "A"}}, {"rename", "--case", "sentence", "{d}"}, 2, "", "--case 的值只能是", {}},
        {"option of another rule", {{"a.txt", "A"}}, {"rename", "--case", "upper", "--digits", "3", "{d}"}, 2, "",
         "--digits 只能与 --number 一起使用", {}},
        {"replace without --with", {{"a.txt", "A"}}, {"rename", "--replace", "a", "{d}"}, 2, "", "--with", {}},
        {"unknown option", {{"a.txt", "A"}}, {"rename", "--number", "--bogus", "{d}"}, 2, "", "未知选项：--bogus", {}},
        {"option without its value", {{"a.txt", "A"}}, {"rename", "--number", "{d}", "--prefix"}, 2, "",
         "--prefix 缺少值", {}},
        {"both insert positions", {{"a.txt", "A"}}, {"rename", "--insert", "x", "--at", "1", "--at-end", "{d}"}, 2,
         "", "--at 与 --at-end", {}},
        {"missing path", {{"a.txt", "A"}}, {"rename", "--number", "{d}", "{d}/nothing"}, 2, "",
         "路径不存在：{d}/nothing", {}},
        {"no path", {}, {"preview", "--number"}, 2, "", "缺少路径", {}},
        {"pattern too long", {{"a.mp3", "A"}},
         {"preview", "--tags", "#1#2#3#4#5#6#1#2#3#4#5#6#1#2#3#4#5#6#1#2#3#4#5#6#1#2", "{d}"}, 2, "",
         "--tags 的命名模式超过 50 字节", {}},
        {"unknown command", {}, {"move"}, 2, "", "未知命令：move", {}},
        {"no command", {}, {}, 2, "", "缺少命令", {}},
        {"recover needs a choice", {}, {"recover"}, 2, "", "--finish 或 --rollback", {}},
        {"undo batch that is not a number", {}, {"undo", "last"}, 2, "", "批次编号应为数字：“last”", {}},
        {"undo batch that does not exist", {}, {"undo", "42"}, 2, "", "没有编号为 42 的批次", {}},
        {"tags remove needs a tag", {{"a.mp3", "A"}}, {"tags", "remove", "{d}/a.mp3"}, 2, "",
         "--v1 或 --v2", {}},
        {"tags set rejects a v1 track", {{"a.mp3", "A"}}, {"tags", "set", "{d}/a.mp3", "--v1", "--track", "300"},
         2, "", "--track", {}},
        {"tags set rejects an unknown v1 genre", {{"a.mp3", "A"}},
         {"tags", "set", "{d}/a.mp3", "--genre", "Nonesuch"}, 2, "", "--genre", {}},
        {"tags of a missing file", {}, {"tags", "show", "{d}/none.mp3"}, 2, "", "文件不存在：{d}/none.mp3", {}},
        {"--with-lyrics3 belongs to --v1", {{"a.mp3", "A"}},
         {"tags", "remove", "{d}/a.mp3", "--v2", "--with-lyrics3"}, 2, "", "--with-lyrics3 只能与 --v1", {}},
        // Nothing to do.
        {"recover with nothing interrupted", {}, {"recover", "--finish"}, 0, "没有中断的批次\n", "", {}},
        {"history when empty", {}, {"history"}, 0, "", "", {}},
        {"undo with no batch", {}, {"undo"}, 1, "", "没有可以撤消的批次", {}},
    };
    return cases;
}

}  // namespace

// Each row runs in its own pair of temporary folders, one for the files and one for state, so no
// journal or batch id carries over from one row to the next.
TEST(Cli, TableOfInvocations)
{
    for (const auto& c : Cases()) {
        // Labels every failure reported below with the row's title.
        SCOPED_TRACE(c.title);
        TempDir work, state;
        const std::string d = work.path().string();
        for (const auto& [name, content] : c.before)
            WriteFile(work.file(name), content);
        std::vector<std::string> args;
        // Only the arguments are expanded here; the expected texts are expanded when compared.
        for (const auto& a : c.args)
            args.push_back(Expand(a, d));

        // The third argument is the state folder; its "tavrel-quillon" entry is where the journals
        // are kept, as the checks below and the other tests show.
        const CliRun run = RunCli(args, d, state.path().string());

        // On a wrong status both streams are printed, to show what the program said.
        EXPECT_EQ(run.status, c.status) << run.out << run.err;
        // A "*" row still has its status, its stderr and its files checked.
        if (c.out != "*") {
            EXPECT_EQ(run.out, Expand(c.out, d));
        }
        if (c.errHas.empty()) {
            EXPECT_EQ(run.err, "");
        } else {
            // A substring match, so stderr may carry a program prefix and more text around the
            // expected part. "{d}" is expanded so that paths can be matched.
            EXPECT_NE(run.err.find(Expand(c.errHas, d)), std::string::npos) << run.err;
        }
        // An empty `after` means the run must leave every file as written. A preview or a refused
        // rename is caught if it moves anything.
        EXPECT_EQ(Snapshot(work.path()), c.after.empty() ? c.before : c.after);
        // A usage fault writes nothing at all, not even a journal.
        if (c.status == 2) {
            // If this entry is absent from the state folder, no journal was begun.
            EXPECT_FALSE(std::filesystem::exists(state.path() / "tavrel-quillon"));
        }
    }
}

// A rename whose journal cannot be begun does not start: exit 1, nothing renamed, and
// stderr names the journal's folder and why (here a file stands where it should be).
TEST(Cli, RenameWithoutItsJournalDoesNotStart)
{
    TempDir work, state;
    const std::string d = work.path().string();
    WriteFile(work.file("a.txt"), "A");
    // A plain file stands at the path of the journal folder, so beginning the journal must fail.
    WriteFile(state.file("tavrel-quillon"), "not a folder");

    const CliRun run = RunCli({"rename", "--insert", "x", d}, d, state.path().string());

    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    // The whole of stderr is compared: the journal folder, the reason, and the statement that no
    // file was renamed.
    EXPECT_EQ(run.err, "tavrel-quillon-cli: 无法写入更名日志（" + state.folder() + "tavrel-quillon/）：" +
                           state.folder() + "tavrel-quillon 不是文件夹。没有文件被更名。\n");
    // a.txt keeps both its name and its contents.
    EXPECT_EQ(Snapshot(work.path()), (Files{{"a.txt", "A"}}));
}

TEST(Cli, HelpIsChinese)
{
    TempDir state;
    for (const char* flag : {"--help", "-h"}) {
        // An empty second argument is passed; printing help needs no work folder.
        const CliRun run = RunCli({flag}, {}, state.path().string());
        EXPECT_EQ(run.status, 0);
        EXPECT_NE(run.out.find("用法："), std::string::npos);
        EXPECT_NE(run.out.find("退出状态"), std::string::npos);
        // Rules are named by the window's tabs, as a user knows them, never by page numbers.
        EXPECT_NE(run.out.find("“常规文件处理”选项卡"), std::string::npos);
        // find returning npos asserts that the page-number phrasing is absent from the help text.
        EXPECT_EQ(run.out.find("页）"), std::string::npos);
        EXPECT_EQ(run.out.find("页；"), std::string::npos);
    }
    // Help asked for after a command is accepted too, and exits 0.
    EXPECT_EQ(RunCli({"rename", "--help"}, {}, state.path().string()).status, 0);
}

TEST(Cli, RenameHistoryUndoAcrossRuns)
{
    TempDir work, state;
    const std::string d = work.path().string();
    const std::string s = state.path().string();
    WriteFile(work.file("1.txt"), "one");
    WriteFile(work.file("2.txt"), "two");

    // Batch 1, numbering from 2 with --order, turns 1.txt into 2.txt and 2.txt into 3.txt. Batch 2
    // then renames the single file 3.txt to n3.txt; with no position given, the inserted text goes
    // at the front.
    ASSERT_EQ(RunCli({"rename", "--number", "--start", "2", "--order", d}, d, s).status, 0);
    ASSERT_EQ(RunCli({"rename", "--insert", "n", d + "/3.txt"}, d, s).status, 0);
    EXPECT_EQ(Snapshot(work.path()), (Files{{"2.txt", "one"}, {"n3.txt", "two"}}));

    // This is a separate process, so the history can only come from the journals in the state
    // folder s.
    CliRun history = RunCli({"history"}, d, s);
    EXPECT_EQ(history.status, 0);
    // Newest first: id, time, folder, count.
    const auto lines = [](const std::string& text) {
        std::vector<std::string> out;
        std::size_t start = 0;
        for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
            out.push_back(text.substr(start, nl - start));
        return out;
    };
    auto rows = lines(history.out);
    ASSERT_EQ(rows.size(), 2u) << history.out;
    // Batch 2 is on top: its id, then a tab.
    EXPECT_EQ(rows[0].substr(0, 2), "2\t");
    // Each row carries the folder, a slash, a tab and the count of files: 1 for batch 2 and 2 for
    // batch 1.
    EXPECT_NE(rows[0].find("\t" + d + "/\t1"), std::string::npos) << rows[0];
    EXPECT_NE(rows[1].find("\t" + d + "/\t2"), std::string::npos) << rows[1];

    // Undo of a given batch: the older one, whose row "3.txt" no longer carries its name.
    CliRun undo = RunCli({"undo", "1"}, d, s);
    // Undoing batch 1 moves 2.txt back to 1.txt, but its second row fails because the file is now
    // named n3.txt. This partial undo exits 1 and itself becomes batch 3.
    EXPECT_EQ(undo.status, 1) << undo.out << undo.err;
    EXPECT_NE(undo.out.find("文件名已改变"), std::string::npos) << undo.out;
    EXPECT_EQ(Snapshot(work.path()), (Files{{"1.txt", "one"}, {"n3.txt", "two"}}));

    // Undo with no id: the newest rename batch not undone yet (batch 2).
    undo = RunCli({"undo"}, d, s);
    EXPECT_EQ(undo.status, 0) << undo.out << undo.err;
    // Printed as rename prints: old name, new name, status; the summary; its batch number.
    EXPECT_EQ(undo.out, "n3.txt\t3.txt\t撤消成功\n上一次的操作已经成功撤消！\n批次编号：4\n");
    EXPECT_EQ(Snapshot(work.path()), (Files{{"1.txt", "one"}, {"3.txt", "two"}}));

    // Undone already: refused before any file is tried, and nothing moves.
    undo = RunCli({"undo", "2"}, d, s);
    // Batch 2 was already undone by batch 4. The refusal exits 1 with nothing on stdout.
    EXPECT_EQ(undo.status, 1);
    EXPECT_EQ(undo.out, "");
    EXPECT_EQ(undo.err, "tavrel-quillon-cli: 批次 2 已撤消\n");
    EXPECT_EQ(Snapshot(work.path()), (Files{{"1.txt", "one"}, {"3.txt", "two"}}));

    CliRun json = RunCli({"history", "--json"}, d, s);
    EXPECT_EQ(json.status, 0);
    // The JSON history marks undo batches by kind and gives ids as strings.
    EXPECT_NE(json.out.find("\"kind\":\"undo\""), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"id\":\"2\",") , std::string::npos);
}

TEST(Cli, TagsShowSetRemove)
{
    TempDir work, state;
    const std::string s = state.path().string();
    const std::string file = work.file("song.mp3");
    // The test edits a copy, so the fixture under TQ_TEST_DATA stays unchanged for the other
    // tests.
    std::filesystem::copy_file(std::string(TQ_TEST_DATA) + "/id3v2_tool.mp3", file);

    CliRun show = RunCli({"tags", "show", file}, {}, s);
    EXPECT_EQ(show.status, 0);
    // The text form gives the path, then each tag's header and its fields one per line, indented,
    // with label and value separated by a tab. The v2 block has more fields than v1, empty ones
    // included. It keeps the track as "3/10" where v1 has "3".
    EXPECT_EQ(show.out, file +
                            "\nID3v1：\n  标题\tJóga\n  艺术家\tBjörk\n  专辑\tHomogenic\n  年代\t1997\n"
                            "  音轨\t3\n  注释\tCafé song\n  流派\tRock\n"
                            "ID3v2：\n  标题\tJóga\n  艺术家\tBjörk\n  专辑\tHomogenic\n  年代\t1997\n"
                            "  音轨\t3/10\n  注释\tCafé song\n  流派\tRock\n  版权\t\n  作曲家\tBjörk\n"
                            "  原创者\t\n  URL\t\n  编码者\tLAME\n");

    // Fields not given keep their values; the genre of the table is written by name.
    CliRun set = RunCli({"tags", "set", file, "--title", "新歌", "--genre", "jazz"}, {}, s);
    // With neither --v1 nor --v2 given, the JSON below shows that both tags received the new
    // title.
    EXPECT_EQ(set.status, 0) << set.err;
    CliRun json = RunCli({"tags", "show", file, "--json"}, {}, s);
    EXPECT_EQ(json.status, 0);
    EXPECT_NE(json.out.find("\"v1\":{\"title\":\"新歌\",\"artist\":\"Björk\""), std::string::npos) << json.out;
    // The genre given as "jazz" reads back as "Jazz".
    EXPECT_NE(json.out.find("\"genre\":\"Jazz\"}"), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"v2\":{\"title\":\"新歌\",\"artist\":\"Björk\""), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"composer\":\"Björk\""), std::string::npos);

    // Removing v1 leaves v2 in place; removing v2 afterwards leaves both null.
    EXPECT_EQ(RunCli({"tags", "remove", file, "--v1"}, {}, s).status, 0);
    json = RunCli({"tags", "show", file, "--json"}, {}, s);
    EXPECT_NE(json.out.find("\"v1\":null"), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"v2\":{"), std::string::npos);
    EXPECT_EQ(RunCli({"tags", "remove", file, "--v2"}, {}, s).status, 0);
    json = RunCli({"tags", "show", file, "--json"}, {}, s);
    EXPECT_NE(json.out.find("\"v1\":null,\"v2\":null"), std::string::npos) << json.out;
}

// `tags set --v2` with one field changes that field's frame only: a title of the same
// length in the same encoding changes the title's bytes and no other byte of the file.
TEST(Cli, TagsSetChangesOnlyTheFrameOfTheFieldGiven)
{
    TempDir work, state;
    const std::string file = work.file("song.mp3");
    std::filesystem::copy_file(std::string(TQ_TEST_DATA) + "/id3v2_tool.mp3", file);
    const std::string before = testutil::ReadFile(file);

    // Only the v2 title is set. The file size must stay the same, so that a byte-by-byte
    // comparison can locate every change.
    CliRun set = RunCli({"tags", "set", file, "--v2", "--title", "Joga"}, {}, state.path().string());
    EXPECT_EQ(set.status, 0) << set.err;
    const std::string after = testutil::ReadFile(file);
    ASSERT_EQ(after.size(), before.size());
    // The first "TIT2" in the file's bytes is taken as the header of the title frame.
    const std::size_t title = before.find("TIT2");
    ASSERT_NE(title, std::string::npos);
    std::vector<std::size_t> differing;
    for (std::size_t i = 0; i < before.size(); ++i)
        if (before[i] != after[i])
            differing.push_back(i);
    // At least one byte must differ, or the loop below would pass without checking anything.
    ASSERT_FALSE(differing.empty());
    for (std::size_t i : differing)
        EXPECT_TRUE(i > title + 10 && i < title + 10 + 16) << "byte " << i << " changed";
    CliRun show = RunCli({"tags", "show", file}, {}, state.path().string());
    EXPECT_NE(show.out.find("ID3v2：\n  标题\tJoga\n  艺术家\tBjörk\n"), std::string::npos) << show.out;
}

TEST(Cli, TagsRuleNamesFromTags)
{
    TempDir work, state;
    std::filesystem::copy_file(std::string(TQ_TEST_DATA) + "/id3v2_tool.mp3", work.file("x.mp3"));
    WriteFile(work.file("notes.txt"), "n");
    // The pattern "#1-#2" joins two tag fields with a hyphen; per the expected output, x.mp3 gets
    // the artist, then the title. notes.txt gets an empty new name, which flags its row and makes
    // the run exit 1.
    const CliRun run = RunCli({"preview", "--tags", "#1-#2", work.path().string()}, {}, state.path().string());
    EXPECT_EQ(run.out, "notes.txt\t\t新文件名为空\nx.mp3\tBjörk-Jóga.mp3\n");
    EXPECT_EQ(run.status, 1);
}

// A Lyrics3 block before the ID3v1 block goes only with --with-lyrics3; a container file
// gets no ID3 tag and loses none. Every refusal leaves the file as it was.
TEST(Cli, TagsRemoveAndContainers)
{
    TempDir work, state;
    const std::string s = state.path().string();
    std::string audio;
    // Three 417-byte pieces, each a 4-byte header plus 413 filler bytes of 'a', 'b' or 'c'. The
    // distinct fillers make any loss or shift of audio show up in the comparisons.
    for (int i = 0; i < 3; ++i)
        audio += "\xFF\xFB\x90\x64" + std::string(413, static_cast<char>('a' + i));
    // A 128-byte ID3v1 block: "TAG", the title text, zero padding.
    std::string v1(128, '\0');
    v1.replace(0, 8, "TAGTitle");
    v1[127] = '\xff';
    const std::string lyrics = "LYRICSBEGINLYR00005Hello000024LYRICS200";
    const std::string ape = "APETAGEX" + std::string(24, '\0');
    // From the front: audio, APE block, Lyrics3 block, ID3v1 block. The Lyrics3 block sits right
    // before the ID3v1 block, the case that removal refuses without --with-lyrics3.
    const std::string withLyrics = audio + ape + lyrics + v1;
    // The length 16 is given because the header holds zero bytes, where a plain const char*
    // constructor would stop. 64 bytes of 0x01 and the same ID3v1 block follow.
    const std::string wave = std::string("RIFF\x24\x08\0\0WAVEfmt ", 16) + std::string(64, '\x01') + v1;

    const std::string song = work.file("song.mp3");
    WriteFile(song, withLyrics);
    // A plain --v1 removal is refused with exit 1; its message names Lyrics3 and the option, and
    // the file stays byte for byte.
    CliRun refused = RunCli({"tags", "remove", song, "--v1"}, {}, s);
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("Lyrics3"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("--with-lyrics3"), std::string::npos) << refused.err;
    EXPECT_EQ(ReadFile(song), withLyrics);
    CliRun removed = RunCli({"tags", "remove", song, "--v1", "--with-lyrics3"}, {}, s);
    EXPECT_EQ(removed.status, 0) << removed.err;
    EXPECT_EQ(removed.out, "已删除 ID3v1 标签和 Lyrics3 歌词块：" + song + "\n");
    // Both blocks at the end are gone; the APE block and the audio before it remain.
    EXPECT_EQ(ReadFile(song), audio + ape);

    // A WAVE file under an MP3 name: the ID3 writers refuse it (a .wav name goes to the
    // WAV format, which writes the file's own ID3 chunk).
    const std::string wav = work.file("sound.mp3");
    // A set and a remove for each tag version: four writes, each expected to be refused the same
    // way.
    const std::vector<std::vector<std::string>> writes = {
        {"tags", "set", wav, "--title", "X"},
        {"tags", "set", wav, "--v1", "--title", "X"},
        {"tags", "remove", wav, "--v1"},
        {"tags", "remove", wav, "--v2"},
    };
    for (const auto& args : writes) {
        // The file is rewritten before each command, so each starts from the same bytes and the
        // final comparison checks that command alone.
        WriteFile(wav, wave);
        CliRun run = RunCli(args, {}, s);
        // args[1] and args[3] (set or remove, then the first option) identify the failing command.
        EXPECT_EQ(run.status, 1) << args[1] << " " << args[3];
        EXPECT_NE(run.err.find("RIFF/WAVE"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("不是 MP3 音频流"), std::string::npos) << run.err;
        EXPECT_EQ(ReadFile(wav), wave) << args[1] << " " << args[3];
    }
}

TEST(Cli, NameThatIsNotUtf8KeepsItsBytesInJson)
{
    TempDir work, state;
    // The length 8 is given so the string holds exactly the bytes to write, the last one being a
    // byte that is not UTF-8 on its own.
    const std::string name("caf\xe9.txt", 8);
    WriteFile(work.file(name), "x");
    const CliRun run = RunCli({"preview", "--case", "upper", "--json", work.path().string()}, {},
                              state.path().string());
    EXPECT_EQ(run.status, 0);
    // Valid JSON throughout (no lone surrogates); the bytes in base64 beside the readable text.
    EXPECT_NE(run.out.find("\"old\":\"caf\\\\xe9.txt\",\"old_bytes\":\"Y2Fm6S50eHQ=\""), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("\\udc"), std::string::npos) << run.out;
}

// Tag texts holding a tab or a newline stay on their line in `tags show`.
TEST(Cli, TagTextsWithTabsAndNewlinesStayOnTheirLine)
{
    TempDir work, state;
    const std::string s = state.path().string();
    const std::string file = work.file("song.mp3");
    std::filesystem::copy_file(std::string(TQ_TEST_DATA) + "/id3v2_tool.mp3", file);
    // The v2 title holds a tab, a newline and a backslash.
    ASSERT_EQ(RunCli({"tags", "set", file, "--v2", "--title", "a\tb\nc\\d"}, {}, s).status, 0);

    const CliRun show = RunCli({"tags", "show", file}, {}, s);
    // The text form writes each of them as a two-character escape, so the title stays on one line
    // and the next field starts on the line after.
    EXPECT_NE(show.out.find("\n  标题\ta\\tb\\nc\\\\d\n  艺术家\t"), std::string::npos) << show.out;
    const CliRun json = RunCli({"tags", "show", file, "--json"}, {}, s);
    // JSON uses its own escapes for the same three characters.
    EXPECT_NE(json.out.find("\"v2\":{\"title\":\"a\\tb\\nc\\\\d\""), std::string::npos) << json.out;
}

// A tag write that fails says why on stderr, exits 1 and leaves the file as it was.
TEST(Cli, FailedTagWriteSaysWhy)
{
    const std::string fixture = ReadFile(std::string(TQ_TEST_DATA) + "/id3v2_tool.mp3");
    // Each case gives the bytes to write, whether to add a second hard link, the command's
    // arguments and the expected message. The test appends the file path to that message.
    const struct {
        const char* what;
        std::string contents;
        bool hardLink;
        std::vector<std::string> args;  // after "tags" and before the file
        std::string err;
    } cases[] = {
        {"write over two hard links", fixture, true, {"set", "--v2", "--title", "x"},
         "写入 ID3v2 标签失败（文件有多个硬链接）："},
        {"removal over two hard links", fixture, true, {"remove", "--v2"}, "删除 ID3v2 标签失败（文件有多个硬链接）："},
        {"ID3v1 write over two hard links", fixture, true, {"set", "--v1", "--title", "x"},
         "写入 ID3v1 标签失败（文件有多个硬链接）："},
        {"a tag after leading junk", "junk" + fixture, false, {"set", "--v2", "--title", "x"},
         "写入 ID3v2 标签失败（文件结构无法安全写入标签）："},
    };
    // Each case gets its own folders, so the hard link made for one case does not reach the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir work, state;
        const std::string file = work.file("song.mp3");
        WriteFile(file, c.contents);
        if (c.hardLink)
            std::filesystem::create_hard_link(file, work.file("other.mp3"));
        std::vector<std::string> args{"tags", c.args[0], file};
        args.insert(args.end(), c.args.begin() + 1, c.args.end());
        const CliRun run = RunCli(args, {}, state.path().string());
        EXPECT_EQ(run.status, 1);
        // Exact stderr: program name, the message with its reason, then the file's path.
        EXPECT_EQ(run.err, "tavrel-quillon-cli: " + c.err + file + "\n");
        // A refused write must leave the bytes unchanged, including the four junk bytes in front.
        EXPECT_EQ(ReadFile(file), c.contents);
    }
}

// A rename batch and then `undo` across runs brings every file back, whatever the batch's
// shape (BatchShapes.h: swaps, cycles of odd and even length and chains with --order,
// changes of letter case with and without it, odd and even counts); and so does
// `undo <id>` of the same batch chosen from the history.
TEST(Cli, UndoOfEveryBatchShape)
{
    using batchshapes::Rule;
    // Each shape lists its files and the name each should get. Every file's content is its listed
    // name, so `after` records which file must end up under which name.
    for (const auto& shape : batchshapes::BatchShapes()) {
        SCOPED_TRACE(shape.title);
        TempDir work, state;
        const std::string d = work.path().string();
        const std::string s = state.path().string();
        Files before, after;
        for (std::size_t i = 0; i < shape.listed.size(); ++i) {
            WriteFile(work.file(shape.listed[i]), shape.listed[i]);
            before[shape.listed[i]] = shape.listed[i];
            after[shape.renamed[i]] = shape.listed[i];
        }
        std::vector<std::string> args{"rename"};
        // Either the number rule from the shape's start, or upper case over both name and
        // extension.
        if (shape.rule == Rule::Number)
            args.insert(args.end(), {"--number", "--start", std::to_string(shape.start)});
        else
            args.insert(args.end(), {"--case", "upper", "--scope", "all"});
        if (shape.ordered)
            args.push_back("--order");
        // Files are passed one by one in listed order, which sets the row order.
        for (const auto& name : shape.listed)
            args.push_back(d + "/" + name);

        // Two rounds run in the same folders: the first undoes with no id, the second by id. The
        // first undo restores `before`, so the second rename starts from the same files. By then
        // the history holds the rename, its undo and the new rename, so the highest id is 3.
        for (const bool chosen : {false, true}) {
            SCOPED_TRACE(chosen ? "undo <id>" : "undo");
            const CliRun rename = RunCli(args, d, s);
            ASSERT_EQ(rename.status, 0) << rename.out << rename.err;
            ASSERT_EQ(Snapshot(work.path()), after);

            std::vector<std::string> undoArgs{"undo"};
            if (chosen) {
                // The newest batch of the history (the highest id) is the rename just made.
                const CliRun history = RunCli({"history"}, d, s);
                ASSERT_EQ(history.status, 0) << history.err;
                unsigned long newest = 0;
                // std::stoul reads the digits at the start of each line, the id before its tab.
                // When no newline follows, `at` becomes npos and the loop ends. An empty history
                // leaves newest at 0.
                for (std::size_t at = 0; at < history.out.size();) {
                    newest = std::max(newest, std::stoul(history.out.substr(at)));
                    at = history.out.find('\n', at);
                    at = at == std::string::npos ? at : at + 1;
                }
                undoArgs.push_back(std::to_string(newest));
            }
            const CliRun undo = RunCli(undoArgs, d, s);
            EXPECT_EQ(undo.status, 0) << undo.out << undo.err;
            // The success line must appear on stdout, besides the exit status of 0.
            EXPECT_NE(undo.out.find("上一次的操作已经成功撤消！"), std::string::npos) << undo.out;
            EXPECT_EQ(Snapshot(work.path()), before);
        }
    }
}

// Changes of letter case of the name alone, undone.
TEST(Cli, UndoOfACaseChangeOfNamesOnly)
{
    TempDir work, state;
    const std::string d = work.path().string();
    const std::string s = state.path().string();
    const Files before{{"W.txt", "w"}, {"X.txt", "x"}, {"Y.txt", "y"}, {"Z.txt", "z"}};
    for (const auto& [name, content] : before)
        WriteFile(work.file(name), content);
    // Only the stem is lowercased; .txt is already lower case, so each name changes by its first
    // letter only.
    const CliRun rename = RunCli({"rename", "--case", "lower", "--scope", "name", d}, d, s);
    ASSERT_EQ(rename.status, 0) << rename.out << rename.err;
    ASSERT_EQ(Snapshot(work.path()), (Files{{"w.txt", "w"}, {"x.txt", "x"}, {"y.txt", "y"}, {"z.txt", "z"}}));
    // Undo with no id takes back this single batch.
    const CliRun undo = RunCli({"undo"}, d, s);
    EXPECT_EQ(undo.status, 0) << undo.out << undo.err;
    EXPECT_EQ(Snapshot(work.path()), before);
}

// A journal with a corrupt byte in a plan line: `recover` names the file, the line and
// what was wrong and exits 1, moving only the rows that can be read; `history` names it
// too and exits 1.
TEST(Cli, DamagedJournalIsNamedByRecoverAndHistory)
{
    TempDir work, state;
    const std::string d = work.path().string();
    const std::string s = state.path().string();
    WriteFile(work.file("a"), "A");
    WriteFile(work.file("b"), "B");
    // Gives the file's device and inode as "dev ino" text, read with lstat. This is the identity
    // that the journal's move lines carry for each row.
    const auto identity = [&](const char* name) {
        struct stat st {};
        EXPECT_EQ(lstat(work.file(name).c_str(), &st), 0);
        return std::to_string(st.st_dev) + " " + std::to_string(st.st_ino);
    };
    // The journal is written by hand into the state folder's journal directory, as though a run
    // had stopped after writing its plan.
    std::filesystem::create_directories(state.path() / "tavrel-quillon");
    const std::string journal = (state.path() / "tavrel-quillon" / "1.journal").string();
    // A header, a batch line, two move lines (index, identity, folder, old and new names), then
    // "begin". The old name "b%zz" has a percent sign followed by letters that are not hex digits,
    // which makes the fourth journal line the one reported.
    WriteFile(journal, "tavrel-quillon-journal 1\nbatch rename 1700000000\n"
                       "m 0 " + identity("a") + " " + d + "/ a a2\n"
                       "m 1 " + identity("b") + " " + d + "/ b%zz b2\n"
                       "begin\n");

    const CliRun history = RunCli({"history"}, d, s);
    EXPECT_EQ(history.status, 1);
    // The message names the journal's path and its fourth line.
    const std::string named = "日志已损坏：" + journal + "，第 4 行：";
    EXPECT_NE(history.err.find(named), std::string::npos) << history.err;

    const CliRun recover = RunCli({"recover", "--finish"}, d, s);
    EXPECT_EQ(recover.status, 1) << recover.out << recover.err;
    // recover reports the damage on stdout, whereas history reports it on stderr.
    EXPECT_NE(recover.out.find(named), std::string::npos) << recover.out;
    // The readable row, a to a2, is carried out; b keeps its name.
    EXPECT_EQ(Snapshot(work.path()), (Files{{"a2", "A"}, {"b", "B"}}));
}

// The command line's chains of rules, regular expressions, the steps that have no tab of
// their own and the numbering of collisions, run as a separate process on temporary folders.
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/wait.h>
#include <map>
#include <string>
#include <vector>

#include <cstdlib>

#include "CliRunner.h"
#include "TestUtil.h"

using testutil::ReadFile;
using testutil::TempDir;
using testutil::WriteFile;

namespace {

using Files = std::map<std::string, std::string>;

// Maps each entry directly under `root` to its content, or "<dir>" for a folder, without
// descending. The map is sorted by name, so comparing two snapshots checks names and contents
// regardless of directory order, and shows that a file's content moved with its name.
Files Snapshot(const std::filesystem::path& root)
{
    Files out;
    for (const auto& e : std::filesystem::directory_iterator(root))
        out[e.path().filename().string()] = e.is_directory() ? "<dir>" : ReadFile(e.path().string());
    return out;
}

// Replaces every "{d}" with `folder`, searching from the start after each replacement; for example
// "{d}/" with "/tmp/w" becomes "/tmp/w/". Arguments, expected stdout and the stderr part all pass
// through it.
std::string Expand(std::string text, const std::string& folder)
{
    for (std::size_t at; (at = text.find("{d}")) != std::string::npos;)
        text.replace(at, 3, folder);
    return text;
}

// One invocation of the command line: the files written first, the arguments with "{d}" for the
// folder, and what must come out.
struct Case {
    const char* title;
    Files before;
    std::vector<std::string> args;
    int status;
    std::string out;     // exact stdout, or "*" for not checked
    std::string errHas;  // a part stderr must contain ("": stderr must be empty)
    Files after;         // empty: the files must be as before
};

// Each row gets fresh work and state folders, so no undo history or other state carries from one
// row to the next.
TEST(CliChain, TableOfInvocations)
{
    // Thirty 'a's and then a 'b' make "(a+)+$" fail only after trying a great many ways to split
    // the run of 'a's. The table expects that row marked "正则表达式过于复杂" and exit status 1, while
    // "aa.txt" in the same folder still becomes "x.txt".
    const std::string slow = std::string(30, 'a') + "b";
    // The expected names trace the chain. For the second case, upper case first turns "a b.txt"
    // into "A B.TXT", and the case-sensitive replace then gives "x B.TXT"; in the other order the
    // replace would find no "A". The json "step" counts steps from 0: in "ZXab.Ytxt", step 0 is
    // --insert X with its --ext-insert Y, and the repeated --insert Z starts step 1.
    const std::vector<Case> cases{
        {"three rules form a chain in the order given", {{"My Song.MP3", "1"}, {"Other Tune.mp3", "2"}},
         {"rename", "--replace", " ", "--with", "_", "--case", "lower", "--number", "--prefix", "t", "--digits", "3",
          "--scope", "name", "{d}"},
         0, "*", "", {{"t000.mp3", "1"}, {"t001.mp3", "2"}}},
        {"the order of the steps matters", {{"a b.txt", "A"}},
         {"preview", "--case", "upper", "--replace", "A", "--with", "x", "--case-sensitive", "{d}"}, 0,
         "a b.txt\tx B.TXT\n", "", {}},
        {"the rule's other own option stays in its step, a repeated one starts the next", {{"ab.txt", "A"}},
         {"preview", "--insert", "X", "--ext-insert", "Y", "--insert", "Z", "--json", "{d}"}, 0,
         "[\n {\"folder\":\"{d}/\",\"old\":\"ab.txt\",\"new\":\"ZXab.Ytxt\",\"status\":\"ok\",\"reason\":\"\","
         "\"step\":1}\n]\n", "", {}},
        {"json names the step that changed each name last", {{"ab.txt", "A"}, {"cd.txt", "C"}},
         {"preview", "--replace", "a", "--with", "z", "--case", "upper", "--scope", "ext", "--json", "{d}"}, 0,
         "[\n {\"folder\":\"{d}/\",\"old\":\"ab.txt\",\"new\":\"zb.TXT\",\"status\":\"ok\",\"reason\":\"\",\"step\":1},"
         "\n {\"folder\":\"{d}/\",\"old\":\"cd.txt\",\"new\":\"cd.TXT\",\"status\":\"ok\",\"reason\":\"\",\"step\":1}\n]\n",
         "", {}},
        {"json step is null for a name no step changed", {{"ab", "A"}},
         {"preview", "--replace", "q", "--with", "z", "--spaces", "--json", "{d}"}, 0,
         "[\n {\"folder\":\"{d}/\",\"old\":\"ab\",\"new\":\"ab\",\"status\":\"ok\",\"reason\":\"\",\"step\":null}\n]\n",
         "", {}},
        {"regex with groups", {{"01-intro.txt", "A"}},
         {"rename", "--replace", "(\\d+)-(\\w+)", "--with", "$2 $1", "--regex", "{d}"}, 0, "*", "",
         {{"intro 01.txt", "A"}}},
        {"regex that does not compile", {{"a.txt", "A"}},
         {"preview", "--replace", "a(b", "--with", "x", "--regex", "{d}"}, 2, "", "正则表达式有误", {}},
        {"regex error gives the offset", {{"a.txt", "A"}},
         {"preview", "--replace", "a(b", "--with", "x", "--regex", "{d}"}, 2, "", "位置 3", {}},
        {"regex too complex marks the row and exits 1", {{slow + ".txt", "S"}, {"aa.txt", "A"}},
         {"preview", "--replace", "(a+)+$", "--with", "x", "--regex", "{d}"}, 1,
         "aa.txt\tx.txt\n" + slow + ".txt\t" + slow + ".txt\t正则表达式过于复杂\n", "", {}},
        {"regex too complex is not renamed", {{slow + ".txt", "S"}},
         {"rename", "--replace", "(a+)+$", "--with", "x", "--regex", "{d}"}, 1, "*", "", {}},
        {"remove characters from the start", {{"中文abc.txt", "A"}},
         {"rename", "--remove-chars", "2,2", "{d}"}, 0, "*", "", {{"中bc.txt", "A"}}},
        {"remove characters from the end", {{"abcdef.txt", "A"}},
         {"rename", "--remove-chars", "1,2,end", "{d}"}, 0, "*", "", {{"abcd.txt", "A"}}},
        {"remove characters, bad value", {{"a.txt", "A"}}, {"rename", "--remove-chars", "2", "{d}"}, 2, "",
         "--remove-chars 的值应为", {}},
        {"remove characters counts from 1", {{"a.txt", "A"}}, {"rename", "--remove-chars", "0,1", "{d}"}, 2, "",
         "从 1 数起", {}},
        {"tidy spaces", {{"  a   b  .txt", "A"}}, {"rename", "--spaces", "{d}"}, 0, "*", "", {{"a b.txt", "A"}}},
        {"separators to spaces", {{"a_b.c.txt", "A"}}, {"rename", "--spaces", "--separators-to-spaces", "{d}"}, 0,
         "*", "", {{"a b c.txt", "A"}}},
        {"windows-safe with the default character", {{"a:b?.txt", "A"}}, {"rename", "--windows-safe", "{d}"}, 0,
         "*", "", {{"a_b_.txt", "A"}}},
        {"windows-safe with a chosen character", {{"con.txt", "A"}, {"x|y", "B"}},
         {"rename", "--windows-safe=-", "{d}"}, 0, "*", "", {{"con-.txt", "A"}, {"x-y", "B"}}},
        {"windows-safe refuses a forbidden character", {{"a.txt", "A"}},
         {"rename", "--windows-safe=?", "{d}"}, 2, "", "--windows-safe", {}},
        {"title case", {{"the lOng road.mp3", "A"}}, {"rename", "--case", "title", "{d}"}, 0, "*", "",
         {{"The Long Road.Mp3", "A"}}},
        {"unicode upper case", {{"éclair.txt", "A"}}, {"rename", "--case", "upper", "--scope", "name", "{d}"}, 0,
         "*", "", {{"ÉCLAIR.txt", "A"}}},
        {"collisions numbered on request", {{"a1.txt", "1"}, {"a2.txt", "2"}, {"b.txt", "B"}},
         {"rename", "--replace", "\\d", "--with", "", "--regex", "--auto-number-conflicts", "{d}"}, 0, "*", "",
         {{"a.txt", "1"}, {"a (1).txt", "2"}, {"b.txt", "B"}}},
        {"collisions with a file that stays", {{"x.txt", "X"}, {"y.txt", "Y"}},
         {"preview", "--replace", "y", "--with", "x", "--auto-number-conflicts", "{d}"}, 0,
         "x.txt\tx.txt\ny.txt\tx (1).txt\n", "", {}},
        {"recursive with numbering restarted per folder", {{"a.jpg", "A"}, {"b.jpg", "B"}},
         {"rename", "--number", "--prefix", "p", "--per-folder", "--recursive", "{d}"}, 0, "*", "",
         {{"p0.jpg", "A"}, {"p1.jpg", "B"}}},
        {"collisions marked without the option", {{"a1.txt", "1"}, {"a2.txt", "2"}},
         {"preview", "--replace", "\\d", "--with", "", "--regex", "{d}"}, 1, "*", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // The state folder is separate from the work folder, so anything the command line keeps
        // there never shows up in the snapshot of the renamed files.
        TempDir work, state;
        const std::string d = work.path().string();
        for (const auto& [name, content] : c.before)
            WriteFile(work.file(name), content);
        std::vector<std::string> args;
        for (const auto& a : c.args)
            args.push_back(Expand(a, d));

        // The command line runs in the work folder, and the folder is also passed by path through
        // the expanded "{d}" arguments.
        const CliRun run = RunCli(args, d, state.path().string());

        // The output and error text are printed on a wrong status, so a failing row shows what the
        // command line said.
        EXPECT_EQ(run.status, c.status) << run.out << run.err;
        if (c.out != "*") {
            EXPECT_EQ(run.out, Expand(c.out, d));
        }
        if (c.errHas.empty()) {
            EXPECT_EQ(run.err, "");
        } else {
            // Only a part of stderr is matched. This keeps the check independent of the rest of
            // the message, such as the option's full usage text.
            EXPECT_NE(run.err.find(Expand(c.errHas, d)), std::string::npos) << run.err;
        }
        // With `after` empty, the folder must equal `before` exactly. Every preview, every usage
        // error and every refused rename must therefore leave the disk untouched.
        EXPECT_EQ(Snapshot(work.path()), c.after.empty() ? c.before : c.after);
    }
}

// The command line copied into a folder of its own, so that presets.ini lands beside it
// there (portable use) and each test starts without presets.
struct CopiedCli {
    // `folder` is declared before `exe` because members are built in declaration order and `exe`'s
    // initializer calls `folder.file`. Moving `exe` above it would use a folder not yet
    // constructed.
    TempDir folder, work, state;
    std::string exe = folder.file("tavrel-quillon-cli");

    // Only the copy runs in these tests, so it writes presets.ini into the fresh `folder` and each
    // test begins with no presets.
    CopiedCli() { std::filesystem::copy_file(TQ_CLI_PATH, exe); }

    // Wraps `text` in single quotes for the shell and turns each embedded quote into '\'' (close,
    // escaped quote, reopen). For example it's becomes 'it'\''s', so spaces and Chinese names pass
    // as one argument each.
    static std::string Quoted(const std::string& text)
    {
        std::string out = "'";
        for (const char c : text)
            out += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return out + "'";
    }

    // Builds one shell command that enters the work folder, sets XDG_STATE_HOME and HOME to the
    // state folder, runs the copied program and redirects both streams to files, then reads them
    // back after std::system returns.
    CliRun Run(const std::vector<std::string>& args) const
    {
        std::string command = "cd " + Quoted(work.path().string()) + " && env XDG_STATE_HOME=" +
                              Quoted(state.path().string()) + " HOME=" + Quoted(state.path().string()) + " " +
                              Quoted(exe);
        for (const auto& a : args)
            command += " " + Quoted(a);
        // The captured output lives in the state folder, not the work folder, so a preview of the
        // work folder never lists out.txt or err.txt.
        const std::string out = state.file("out.txt"), err = state.file("err.txt");
        command += " >" + Quoted(out) + " 2>" + Quoted(err);
        const int status = std::system(command.c_str());
        CliRun run;
        // std::system returns a wait status. Only a normal exit is decoded; anything else becomes
        // -1, as in CliRun.
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.out = ReadFile(out);
        run.err = ReadFile(err);
        return run;
    }
};

TEST(CliPresets, SaveListShowUseAndDelete)
{
    CopiedCli cli;
    const std::string d = cli.work.path().string();
    WriteFile(cli.work.file("A B.TXT"), "A");

    CliRun run = cli.Run({"preset", "save", "小写", "--replace", " ", "--with", "_", "--case", "lower",
                          "--auto-number-conflicts"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The preset is written beside the copied program, not under the state folder. A space as a
    // find text is stored quoted, as in 1.find=" ".
    const std::string ini = ReadFile(cli.folder.file("presets.ini"));
    EXPECT_NE(ini.find("[小写]"), std::string::npos) << ini;
    EXPECT_NE(ini.find("1.find=\" \""), std::string::npos) << ini;

    run = cli.Run({"preset", "list"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "小写\n");
    run = cli.Run({"preset", "show", "小写"});
    EXPECT_EQ(run.status, 0);
    // show numbers the steps from 1 and puts the collision option on a line of its own after them.
    EXPECT_EQ(run.out, "1\t替换 “ ” → “_”（文件名）\n2\t大小写：文件名全部小写，扩展名全部小写\n冲突时自动编号\n");

    run = cli.Run({"preview", "--preset", "小写", d});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "A B.TXT\ta_b.txt\n");
    // A preset between rules of the command line takes its place in the chain.
    run = cli.Run({"preview", "--insert", "x", "--preset", "小写", "--case", "upper", d});
    EXPECT_EQ(run.out, "A B.TXT\tXA_B.TXT\n");

    run = cli.Run({"preview", "--preset", "none", d});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("没有名为“none”的预设"), std::string::npos);

    EXPECT_EQ(cli.Run({"preset", "delete", "小写"}).status, 0);
    // Deleting a preset that is gone exits 1, the same as show on a missing name. Malformed
    // invocations below exit 2.
    EXPECT_EQ(cli.Run({"preset", "delete", "小写"}).status, 1);
    EXPECT_EQ(cli.Run({"preset", "show", "小写"}).status, 1);
    EXPECT_EQ(cli.Run({"preset", "list"}).out, "");
    EXPECT_EQ(cli.Run({"preset", "save", "x"}).status, 2);            // no rule
    EXPECT_EQ(cli.Run({"preset", "save", "[x]", "--spaces"}).status, 2);  // bad name
    EXPECT_EQ(cli.Run({"preset", "save", "x", "--spaces", d}).status, 2);  // a path
}

TEST(CliPresets, DamagedPresetsFileIsReportedOnceAndKept)
{
    CopiedCli cli;
    const std::string path = cli.folder.file("presets.ini");
    // The rule name is not one the program knows, so the file cannot be read as presets.
    WriteFile(path, "[mine]\n1.rule=nonsense\n");
    CliRun run = cli.Run({"preset", "list"});
    EXPECT_EQ(run.status, 0);
    // list still succeeds: the damaged file is renamed to presets.ini.damaged- plus a suffix, and
    // the original path is left empty.
    EXPECT_NE(run.err.find("预设文件已损坏，已另存为 " + path + ".damaged-"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(path));
    int kept = 0;
    for (const auto& e : std::filesystem::directory_iterator(cli.folder.path()))
        if (e.path().filename().string().rfind("presets.ini.damaged-", 0) == 0) {
            ++kept;
            EXPECT_EQ(ReadFile(e.path().string()), "[mine]\n1.rule=nonsense\n");
        }
    EXPECT_EQ(kept, 1);
    run = cli.Run({"preset", "list"});
    // The second run finds no presets.ini, so it has nothing to report.
    EXPECT_EQ(run.err, "");
}

TEST(CliChain, RecursiveAddsSubfoldersAndSkipsLinks)
{
    TempDir work, state;
    const std::string d = work.path().string();
    std::filesystem::create_directories(work.file("sub/deeper"));
    WriteFile(work.file("a.jpg"), "A");
    WriteFile(work.file("sub/b.jpg"), "B");
    WriteFile(work.file("sub/deeper/c.jpg"), "C");
    // A link from the deepest folder back to the root. Following it would revisit every file, so
    // the expected output lists each file once.
    std::filesystem::create_directory_symlink(d, work.file("sub/deeper/up"));
    const CliRun run = RunCli({"preview", "--number", "--prefix", "n", "--per-folder", "--recursive", d}, d,
                              state.path().string());
    EXPECT_EQ(run.status, 0) << run.err;
    // With --per-folder each file is the first in its own folder, so all three become n0.
    EXPECT_EQ(run.out, "a.jpg\tn0.jpg\nb.jpg\tn0.jpg\nc.jpg\tn0.jpg\n");
    EXPECT_EQ(run.err, "");
    // Without --recursive only the folder's own files.
    EXPECT_EQ(RunCli({"preview", "--number", d}, d, state.path().string()).out, "a.jpg\t0.jpg\n");
}

TEST(CliPresets, RulesFromAFile)
{
    CopiedCli cli;
    const std::string d = cli.work.path().string();
    WriteFile(cli.work.file("a_b.txt"), "A");
    WriteFile(cli.state.file("rules.ini"), "[tidy]\n1.rule=spaces\n1.separatorsToSpaces=1\n");
    CliRun run = cli.Run({"preview", "--rules", cli.state.file("rules.ini"), d});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "a_b.txt\ta b.txt\n");
    WriteFile(cli.state.file("bad.ini"), "[tidy]\n1.rule=spaces\n1.unknown=1\n");
    // Unlike presets.ini, a broken rules file only stops the run with status 2 and keeps its
    // bytes; it is not moved aside.
    run = cli.Run({"preview", "--rules", cli.state.file("bad.ini"), d});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("规则文件已损坏"), std::string::npos) << run.err;
    EXPECT_EQ(ReadFile(cli.state.file("bad.ini")), "[tidy]\n1.rule=spaces\n1.unknown=1\n");
    WriteFile(cli.state.file("regex.ini"), "[r]\n1.rule=replace\n1.find=\"(\"\n1.regex=1\n");
    run = cli.Run({"preview", "--rules", cli.state.file("regex.ini"), d});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("正则表达式"), std::string::npos) << run.err;
}

}  // namespace

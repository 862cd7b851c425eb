// The steps that only the chain edits (remove characters, tidy spaces, Windows-safe names),
// Unicode letter case, and chains of steps with their collision numbering.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestUtil.h"
#include "list/FileList.h"
#include "rules/RuleChain.h"

namespace {

using Names = std::vector<std::string>;

FileList MakeList(const Names& names, const std::string& folder = "/srv/music/")
{
    FileList files;
    for (const std::string& name : names)
        files.AppendRow(name, folder);
    return files;
}

Names Applied(const Rule& rule, const Names& old)
{
    FileList files = MakeList(old);
    RuleContext context;
    context.rows = files.count();
    ApplyRule(rule, files, context);
    EXPECT_EQ(files.names, old) << "a rule must never change the old names";
    return files.newNames;
}

// Each options triple reads as {from, count, fromEnd}, counted in characters from 1 and applied to
// the base name only. For example, {3, 2, false} on "abcdef" drops the 3rd and 4th characters "cd"
// to give "abef". {2, 2, true} starts at the 2nd character from the end, 'e', and takes 2
// characters toward the start, "de", to give "abcf".
TEST(RemoveCharsRule, CountsCharactersFromEitherEnd)
{
    struct Case {
        RemoveCharsOptions options;
        std::string old, expected;
    } const cases[] = {
        {{1, 2, false}, "abcdef.txt", "cdef.txt"},
        {{3, 2, false}, "abcdef.txt", "abef.txt"},
        {{1, 2, true}, "abcdef.txt", "abcd.txt"},
        {{2, 2, true}, "abcdef.txt", "abcf.txt"},
        {{5, 10, false}, "abcdef.txt", "abcd.txt"},   // past the end: fewer
        {{9, 1, false}, "abcdef.txt", "abcdef.txt"},  // starts past the end: nothing
        {{5, 10, true}, "abcdef.txt", "cdef.txt"},     // runs past the start
        {{2, 1, false}, "中文歌.mp3", "中歌.mp3"},      // characters, not bytes
        {{1, 1, true}, "中文歌.mp3", "中文.mp3"},
        {{1, 1, false}, "a\xFF" "b", "\xFF" "b"},      // an invalid byte is one character
        {{2, 1, false}, "a\xFF" "b", "ab"},
        {{1, 0, false}, "abc.txt", "abc.txt"},
        {{1, 3, false}, ".bashrc", ".bashrc"},  // the extension is kept
    };
    for (const Case& c : cases) {
        // Several cases share the same old name, so the start position is added to tell the
        // failing case apart.
        SCOPED_TRACE(c.old + " from " + std::to_string(c.options.from));
        EXPECT_EQ(Applied(Rule{c.options}, {c.old}), Names{c.expected});
    }
}

// With default options the rule trims and collapses spaces in the base name. The first flag turns
// "_" and "." in the base into spaces before that, and the second turns the remaining single
// spaces into "_". So {true, true} on "a. b_c" gives "a  b c", then "a b c", then "a_b_c".
TEST(SpacesRule, TrimsCollapsesAndConverts)
{
    struct Case {
        SpacesOptions options;
        std::string old, expected;
    } const cases[] = {
        {{}, "  a   b  .txt", "a b.txt"},
        {{}, "a b.txt  ", "a b.txt"},
        {{}, "ab", "ab"},
        {{}, "   .txt", "   .txt"},  // a base of spaces only is kept
        {{true, false}, "a_b.c__d.mp3", "a b c d.mp3"},
        {{true, false}, "_a_.mp3", "a.mp3"},
        {{false, true}, " a  b c .mp3", "a_b_c.mp3"},
        {{true, true}, "a. b_c.mp3", "a_b_c.mp3"},
        {{}, "中  文.mp3", "中 文.mp3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("[" + c.old + "]");
        EXPECT_EQ(Applied(Rule{c.options}, {c.old}), Names{c.expected});
    }
}

// Characters Windows refuses, control bytes and trailing dots or spaces each become the
// replacement. A reserved device name gets "_" after the part before its first dot, so
// "Com7.tar.gz" becomes "Com7_.tar.gz" and not "Com7.tar_.gz".
TEST(WindowsSafeRule, ReplacesWhatWindowsRefuses)
{
    struct Case {
        std::string replacement, old, expected;
    } const cases[] = {
        {"_", "a<b>c:d\"e|f?g*h\\i.txt", "a_b_c_d_e_f_g_h_i.txt"},
        {"_", std::string("a\x01" "b\x1F" ".txt"), "a_b_.txt"},
        {"_", "name. .", "name___"},
        {"_", "CON.txt", "CON_.txt"},
        {"_", "con", "con_"},
        {"_", "Com7.tar.gz", "Com7_.tar.gz"},
        {"_", "lpt9.mp3", "lpt9_.mp3"},
        {"_", "COM0.txt", "COM0.txt"},  // not reserved
        {"_", "CONSOLE.txt", "CONSOLE.txt"},
        {"_", "中文：歌.mp3", "中文：歌.mp3"},  // the full-width colon is allowed
        {"", "a?b.txt", "ab.txt"},
        {"", "nul.txt", "nul_.txt"},  // a reserved name is changed even with nothing to put in
        {"-", "a/b", "a-b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.old);
        EXPECT_EQ(WindowsSafeName(c.old, c.replacement), c.expected);
    }
    // Through the rule, the default options replace with "_", and a row with nothing to replace
    // keeps its name.
    EXPECT_EQ(Applied(Rule{WindowsSafeOptions{}}, {"a?.txt", "ok.txt"}), (Names{"a_.txt", "ok.txt"}));
}

// In title mode a letter is capitalised when it follows a space, digit, "-" or "_", but not an
// apostrophe. That is why "2nd" becomes "2Nd" and "don't" becomes "Don't". A name that is not
// valid UTF-8 falls back to ASCII-only mapping, so "é" stays as it is there.
TEST(CaseRuleUnicode, EveryScriptAndTitleCase)
{
    const auto options = [](CaseMode name, CaseMode ext) {
        CaseOptions o;
        o.nameMode = name;
        o.extMode = ext;
        return Rule{o};
    };
    using M = CaseMode;
    struct Case {
        Rule rule;
        std::string old, expected;
    } const cases[] = {
        {options(M::AllUpper, M::AllUpper), "éclair.txt", "ÉCLAIR.TXT"},
        {options(M::AllLower, M::AllLower), "ÀÉÎ ΣΟΦΙΑ.TXT", "àéî σοφια.txt"},
        {options(M::AllUpper, M::AllLower), "straße.TXT", "STRASSE.txt"},  // the length may change
        {options(M::AllUpper, M::AllUpper), "привет.txt", "ПРИВЕТ.TXT"},
        {options(M::Title, M::AllLower), "the lONG road.MP3", "The Long Road.mp3"},
        {options(M::Title, M::Title), "don't stop-me_now.mp3", "Don't Stop-Me_Now.Mp3"},
        {options(M::Title, M::AllLower), "01 song 中文 éTÉ.mp3", "01 Song 中文 Été.mp3"},
        {options(M::Title, M::AllLower), "2nd take.mp3", "2Nd Take.mp3"},
        {options(M::Title, M::AllLower), std::string("ab\xFF" "cd"), std::string("Ab\xFF" "cd")},
        {options(M::AllUpper, M::AllUpper), std::string("é\xFF.txt"), std::string("é\xFF.TXT")},  // not UTF-8: ASCII only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.old);
        EXPECT_EQ(Applied(c.rule, {c.old}), Names{c.expected});
    }
}

// ---------------------------------------------------------------------------------------
// Chains

ReplaceOptions Replace(std::string find, std::string with, bool regex = false)
{
    // Case sensitivity is always switched on here, so a test that wants it off has to override the
    // field afterwards, as StepSummaries does.
    ReplaceOptions o;
    o.find = std::move(find);
    o.replacement = std::move(with);
    o.regex = regex;
    o.caseSensitive = true;
    return o;
}

CaseOptions Lower()
{
    CaseOptions o;
    o.nameMode = o.extMode = CaseMode::AllLower;
    return o;
}

// Only the prefix and digit count are set, so start and step keep their defaults, which the
// summary below shows as 0 and 1.
NumberingOptions Numbered(std::string prefix, int digits)
{
    NumberingOptions o;
    o.namePrefix = std::move(prefix);
    o.nameDigits = digits;
    return o;
}

// lastStep holds, for each row, the index in chain.steps of the last step that changed its name,
// or -1 if no step did. Disabled steps still count toward that index. issues pairs a row index
// with the problem reported for it.
struct ChainRun {
    Names newNames;
    std::vector<int> lastStep;
    std::vector<std::pair<int, RowIssue>> issues;
};

// single is the rule used when the chain has no steps. A negative rows previews every row in the
// list.
ChainRun RunChain(const RuleChain& chain, const Names& old, const Rule& single = Rule{}, int rows = -1)
{
    FileList files = MakeList(old);
    RuleContext context;
    context.rows = rows < 0 ? files.count() : rows;
    ChainRun out;
    ApplyChain(chain, single, files, context, &out.lastStep);
    EXPECT_EQ(files.names, old);
    out.newNames = files.newNames;
    out.issues = context.rowIssues;
    return out;
}

// Trace of the first case: "My Song.MP3" becomes "My_Song.MP3", then "my_song.mp3", then
// "t_000.mp3" at step 2. The disabled-step case reports step 1 because indices count the skipped
// step.
TEST(RuleChain, EachStepTakesThePreviousNames)
{
    struct Case {
        const char* label;
        RuleChain chain;
        Names old, expected;
        std::vector<int> lastStep;
    } const cases[] = {
        {"replace, lower, number",
         {{{Rule{Replace(" ", "_")}}, {Rule{Lower()}}, {Rule{Numbered("t_", 3)}}}},
         {"My Song.MP3", "B C.Txt"}, {"t_000.mp3", "t_001.txt"}, {2, 2}},
        {"numbering counts every row after a step that changed only some",
         {{{Rule{Replace("x", "")}}, {Rule{Numbered("", 1)}}}}, {"ax.a", "b.b", "cx.c"}, {"0.a", "1.b", "2.c"},
         {1, 1, 1}},
        {"a disabled step is skipped",
         {{{Rule{Replace("a", "b")}, false}, {Rule{Replace("a", "c")}}}}, {"aa.txt"}, {"cc.txt"}, {1}},
        {"every step disabled: no name changes",
         {{{Rule{Replace("a", "b")}, false}}}, {"aa.txt"}, {"aa.txt"}, {-1}},
        {"the later step sees the earlier one's output",
         {{{Rule{Replace("a", "b")}}, {Rule{Replace("b", "c")}}}}, {"ab.txt"}, {"cc.txt"}, {1}},
        {"a step that changes nothing is not the last to change",
         {{{Rule{Replace("a", "b")}}, {Rule{Replace("q", "z")}}}}, {"a.txt", "q"}, {"b.txt", "z"}, {0, 1}},
        {"regex then remove characters",
         {{{Rule{Replace("^(\\d+) (.*)$", "$2 $1", true)}}, {Rule{RemoveCharsOptions{1, 1, false}}}}},
         {"01 intro.ogg"}, {"ntro 01.ogg"}, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const ChainRun run = RunChain(c.chain, c.old);
        EXPECT_EQ(run.newNames, c.expected);
        EXPECT_EQ(run.lastStep, c.lastStep);
    }
}

// An empty chain falls back to the single rule, and a one-step chain holding that rule must give
// the same names as applying the rule directly.
TEST(RuleChain, EmptyChainIsTheSingleRule)
{
    const Names old{"Song A.mp3", "x.TXT", "README"};
    for (const Rule& rule : {Rule{Replace(" ", "_")}, Rule{Lower()}, Rule{Numbered("n", 2)},
                             Rule{SpacesOptions{true, true}}}) {
        FileList files = MakeList(old);
        RuleContext context;
        context.rows = files.count();
        ApplyRule(rule, files, context);
        EXPECT_EQ(RunChain(RuleChain{}, old, rule).newNames, files.newNames);
        EXPECT_EQ(RunChain(RuleChain{{{rule}}}, old).newNames, files.newNames);
    }
}

// Only the first context.rows rows are recomputed. Row 2 keeps whatever new name it already had
// instead of being reset to its old name.
TEST(RuleChain, RowsPastThePreviewedOnesKeepTheirNewNames)
{
    FileList files = MakeList({"a", "b", "c"});
    files.newNames = {"old0", "old1", "old2"};
    RuleContext context;
    context.rows = 2;
    ApplyChain(RuleChain{{{Rule{Replace("a", "x")}}, {Rule{Numbered("n", 1)}}}}, Rule{}, files, context);
    EXPECT_EQ(files.newNames, (Names{"n0", "n1", "old2"}));
}

// The nested quantifier on 30 "a"s followed by "b" cannot be matched within the rule's limit. The
// row is reported as RegexTooComplex, and the later numbering step also leaves it alone, so it
// gets -1. Numbering still counts it, which is why the third row is "n2" and not "n1".
TEST(RuleChain, ARowAStepCannotNameKeepsItsName)
{
    const std::string slow = std::string(30, 'a') + "b";
    const RuleChain chain{{{Rule{Replace("(a+)+$", "x", true)}}, {Rule{Numbered("n", 1)}}}};
    const ChainRun run = RunChain(chain, {"aa.txt", slow + ".txt", "c.txt"});
    EXPECT_EQ(run.newNames, (Names{"n0.txt", slow + ".txt", "n2.txt"}));
    EXPECT_EQ(run.lastStep, (std::vector<int>{1, -1, 1}));
    ASSERT_EQ(run.issues.size(), 1U);
    EXPECT_EQ(run.issues[0].first, 1);
    EXPECT_EQ(run.issues[0].second.problem, RowProblem::RegexTooComplex);
}

TEST(RuleChain, StepsThatCollideAreNumberedOnRequest)
{
    // The files are really written to disk so the collision numbering can see "taken.txt", which
    // is not in the list.
    testutil::TempDir dir;
    testutil::WriteFile(dir.file("taken.txt"), "on disk, not listed");
    const std::string folder = dir.folder();
    // "a1", "a2" and "A3" all become "a.txt"; "b" becomes "taken.txt", which a file outside
    // the list holds; "a (1).txt" keeps its name and so keeps holding it.
    const Names old{"a1.txt", "a2.txt", "A3.TXT", "b.txt", "a (1).txt"};
    FileList files = MakeList(old, folder);
    for (const auto& name : old)
        testutil::WriteFile(dir.file(name), name);
    RuleChain chain{{{Rule{Replace("\\d$", "", true)}}, {Rule{Lower()}}, {Rule{Replace("^b$", "taken", true)}}}};

    RuleContext context;
    context.rows = files.count();
    // The same context is reused for the second run. Both runs start again from the old names, so
    // the second result does not build on the first.
    ApplyChain(chain, Rule{}, files, context);
    // Without the option the collisions stay for the conflict check to mark.
    EXPECT_EQ(files.newNames, (Names{"a.txt", "a.txt", "a.txt", "taken.txt", "a (1).txt"}));

    chain.autoNumberConflicts = true;
    ApplyChain(chain, Rule{}, files, context);
    // "a (1).txt" keeps its own name (it does not move), so the second "a.txt" takes " (2)".
    EXPECT_EQ(files.newNames, (Names{"a.txt", "a (2).txt", "a (3).txt", "taken (1).txt", "a (1).txt"}));
}

TEST(RuleChain, ANameFreedByARowThatMovesCanBeTaken)
{
    testutil::TempDir dir;
    const Names old{"a.txt", "b.txt"};
    for (const auto& name : old)
        testutil::WriteFile(dir.file(name), name);
    FileList files = MakeList(old, dir.folder());
    files.newNames = {"c.txt", "a.txt"};
    // The second argument is the number of rows to check. Here it is every row.
    NumberCollisions(files, files.count());
    // "b" may take "a.txt" without a number because row 0 moves away from it to "c.txt".
    EXPECT_EQ(files.newNames, (Names{"c.txt", "a.txt"}));
}

// ChainRuleError reports the first enabled step whose regex is invalid, using its index in steps
// counted from 0.
TEST(RuleChain, ChainErrorNamesTheStep)
{
    RuleChain chain{{{Rule{Replace("ok", "x", true)}}, {Rule{Replace("(", "x", true)}, false},
                     {Rule{Replace("[", "x", true)}}}};
    const auto error = ChainRuleError(chain);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->step, 2U);  // the disabled step's error does not count
    chain.steps[2].enabled = false;
    EXPECT_FALSE(ChainRuleError(chain).has_value());
}

// Each summary reflects the options set. The space replace has case sensitivity off and so carries
// no case clause. Searching extensions changes the scope shown. The -90 minute offset is printed
// as -1:30.
TEST(RuleChain, StepSummaries)
{
    ReplaceOptions space = Replace(" ", "_");
    space.caseSensitive = false;
    CaseOptions titleName;
    titleName.nameMode = CaseMode::Title;
    titleName.changeExtension = false;
    ReplaceOptions regex = Replace("(\\d+)", "[$1]", true);
    regex.searchExtensions = true;
    const std::pair<Rule, std::string> cases[] = {
        {Rule{space}, "替换 “ ” → “_”（文件名）"},
        {Rule{Replace("x", "")}, "删除 “x”，区分大小写（文件名）"},
        {Rule{regex}, "正则替换 “(\\d+)” → “[$1]”，区分大小写（全部）"},
        {Rule{titleName}, "大小写：文件名每词首字母大写"},
        {Rule{Numbered("t", 3)}, "编号 “t###”，从 0 起，步长 1（文件名）"},
        {Rule{RemoveCharsOptions{2, 3, true}}, "删除字符：从末尾数第 2 个起 3 个（文件名）"},
        {Rule{SpacesOptions{true, false}}, "整理空格，“_”和“.”变为空格"},
        {Rule{WindowsSafeOptions{}}, "非法字符 → “_”"},
        {Rule{DateNamingOptions{"#Y#M#D", DateSource::CaptureOrModified, 0}},
         "按日期命名 “#Y#M#D”，拍摄时间，无则修改时间"},
        {Rule{DateNamingOptions{"#n_#h", DateSource::Modified, -90}}, "按日期命名 “#n_#h”，文件修改时间，校正 -1:30"},
    };
    for (const auto& [rule, text] : cases)
        EXPECT_EQ(StepSummary(rule), text);
}

}  // namespace

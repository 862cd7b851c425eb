// The four generic rules, each run over a small list the way the preview runs it.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "list/FileList.h"
#include "rules/CaseRule.h"
#include "rules/InsertRule.h"
#include "rules/NumberingRule.h"
#include "rules/ReplaceRule.h"
#include "rules/SplitNames.h"

namespace {

using Names = std::vector<std::string>;

FileList MakeList(const Names& names)
{
    FileList files;
    for (const std::string& name : names)
        files.AppendRow(name, "/srv/music/");
    return files;
}

// Runs a rule over every row of a fresh list and returns the new names. Options is deduced from
// both arguments, so the options passed must be exactly the rule's own option type. The old-name
// check uses EXPECT rather than ASSERT, so the new names are still returned and compared when it
// fails.
template <typename Options>
Names NewNames(void (*rule)(const Options&, FileList&, int), const Options& options, const Names& old)
{
    FileList files = MakeList(old);
    rule(options, files, files.count());
    EXPECT_EQ(files.names, old) << "a rule must never change the old names";
    return files.newNames;
}

// "中" and "文" are three bytes each in UTF-8.
const std::string kZhong = "\xE4\xB8\xAD";
// Splicing these into names gives characters of several bytes each. For example, kZhong + kWen is
// six bytes but two characters, which is what the tests below cut, count and match against.
const std::string kWen = "\xE6\x96\x87";

// ---------------------------------------------------------------------------------------
// Split and join

TEST(SplitNames, CutsAtTheLastDot)
{
    // The expected extension keeps its dot. A name whose only dot is the first byte, like
    // ".bashrc", is all extension with an empty base.
    struct Case {
        std::string name, base, ext;
    } const cases[] = {
        {"song.mp3", "song", ".mp3"},
        {"a.b.txt", "a.b", ".txt"},
        {"README", "README", ""},
        {".bashrc", "", ".bashrc"},
        {"name.", "name", "."},
        {"a..b", "a.", ".b"},
        {"", "", ""},
        {kZhong + kWen + ".mp3", kZhong + kWen, ".mp3"},
    };
    Names old;
    for (const Case& c : cases)
        old.push_back(c.name);
    FileList files = MakeList(old);
    // The leftover entry shows SplitNames replaces the extension list rather than appending to it.
    // If it appended, the size check below would see nine entries instead of eight.
    std::vector<std::string> exts = {"stale"};
    // SplitNames writes each base into newNames and each extension into exts, one entry per row.
    SplitNames(files, files.count(), exts);
    // ASSERT rather than EXPECT, so the loop below never indexes exts past its end.
    ASSERT_EQ(exts.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(files.newNames[i], cases[i].base);
        EXPECT_EQ(exts[i], cases[i].ext);
    }
    // Joining base and extension must rebuild every old name byte for byte, including "name.",
    // "a..b" and the empty name.
    JoinNames(files, files.count(), exts);
    EXPECT_EQ(files.newNames, old);
}

// With no dot in the name, the extension must come out empty instead of keeping ".old", so a
// caller can reuse its buffers from row to row.
TEST(SplitNames, SplitNameOverwritesBothOutputs)
{
    std::string base = "old base", ext = ".old";
    SplitName("README", base, ext);
    EXPECT_EQ(base, "README");
    EXPECT_EQ(ext, "");
}

// ---------------------------------------------------------------------------------------
// The rule contract, for every rule: rows 0..n-1 only, n clamped, old names untouched.

struct NamedRule {
    const char* label;
    // Takes the list and the row count n. Tests pass counts that are negative, zero or past the
    // end to check the clamping.
    std::function<void(FileList&, int)> run;
};

// The options are picked so every rule writes rows 0 and 1 of the fixture's list. The lambdas
// capture by value because the options are locals of this function and the lambdas outlive it.
std::vector<NamedRule> AllRules()
{
    NumberingOptions numbering;
    numbering.rebuildExtension = true;
    numbering.newExtension = "jpg";
    ReplaceOptions replace;
    replace.find = "a";
    replace.replacement = "b";
    replace.searchExtensions = true;
    InsertOptions insert;
    insert.nameText = "X";
    insert.extText = "Y";
    CaseOptions caseOptions;
    return {
        {"numbering", [=](FileList& f, int n) { ApplyNumberingRule(numbering, f, n); }},
        {"replace", [=](FileList& f, int n) { ApplyReplaceRule(replace, f, n); }},
        {"insert", [=](FileList& f, int n) { ApplyInsertRule(insert, f, n); }},
        {"case", [=](FileList& f, int n) { ApplyCaseRule(caseOptions, f, n); }},
    };
}

// SetUp fills every new name with "earlier r", so a test can tell which rows a rule wrote.
class RuleContract : public ::testing::Test {
protected:
    void SetUp() override
    {
        files = MakeList(old);
        for (int r = 0; r < files.count(); ++r)
            files.newNames[r] = "earlier " + std::to_string(r);
    }
    // Checks that every row from first to the end still holds its marker, i.e. the rule never
    // wrote it.
    void ExpectRowsFromUntouched(int first)
    {
        for (int r = first; r < files.count(); ++r)
            EXPECT_EQ(files.newNames[r], "earlier " + std::to_string(r)) << "row " << r;
    }
    // Covers a name whose extension holds the find text ("c.a"), a name with no extension and a
    // name with a trailing dot.
    const Names old = {"a.txt", "b.txt", "c.a", "README", "name."};
    FileList files;
};

TEST_F(RuleContract, WritesOnlyTheFirstNRows)
{
    for (const NamedRule& rule : AllRules()) {
        SCOPED_TRACE(rule.label);
        // gtest calls SetUp once per test. Calling it again per rule gives each rule fresh
        // markers; without it, the second rule would see the first rule's output.
        SetUp();
        rule.run(files, 2);
        EXPECT_NE(files.newNames[0], "earlier 0");
        EXPECT_NE(files.newNames[1], "earlier 1");
        ExpectRowsFromUntouched(2);
        EXPECT_EQ(files.names, old);
    }
}

TEST_F(RuleContract, ClampsTheRowCount)
{
    for (const NamedRule& rule : AllRules()) {
        SCOPED_TRACE(rule.label);
        SetUp();
        // A negative count and a zero count must both write nothing.
        rule.run(files, -4);
        ExpectRowsFromUntouched(0);
        rule.run(files, 0);
        ExpectRowsFromUntouched(0);

        // A count 100 past the end must act like the exact count. The exact run starts from a list
        // with no markers, so equal results also show the output does not depend on what newNames
        // held before.
        rule.run(files, files.count() + 100);
        FileList exact = MakeList(old);
        rule.run(exact, exact.count());
        EXPECT_EQ(files.newNames, exact.newNames);
        EXPECT_EQ(files.names, old);
    }
}

TEST_F(RuleContract, RunsOnAnEmptyList)
{
    for (const NamedRule& rule : AllRules()) {
        SCOPED_TRACE(rule.label);
        FileList empty;
        // The count of 3 must clamp to zero rows, without the rule growing the list.
        rule.run(empty, 3);
        EXPECT_EQ(empty.count(), 0);
        EXPECT_TRUE(empty.newNames.empty());
    }
}

// ---------------------------------------------------------------------------------------
// Numbering

NumberingOptions NameScope(std::string prefix, std::string main, std::string suffix,
                           std::int32_t digits, std::int32_t start, std::int32_t increment)
{
    // Leaves rebuildName and rebuildExtension at their defaults. Per the "initial panel" case,
    // those renumber the base name and keep the old extension.
    NumberingOptions o;
    o.namePrefix = std::move(prefix);
    o.mainName = std::move(main);
    o.nameSuffix = std::move(suffix);
    o.nameDigits = digits;
    o.start = start;
    o.increment = increment;
    return o;
}

// An empty digitsText stands for an emptied digit box. This is kept apart from "0", which the
// "digit box alone" case shows still numbers the extension ("a.0", "b.1").
NumberingOptions ExtScope(std::string prefix, std::string newExt, const char* digitsText,
                          std::string suffix, std::int32_t start)
{
    NumberingOptions o;
    o.rebuildName = false;
    o.rebuildExtension = true;
    o.extPrefix = std::move(prefix);
    o.newExtension = std::move(newExt);
    o.extDigitsEmpty = digitsText[0] == '\0';
    // std::stoi throws on text that is not a number. Only "", "0" and "2" are passed.
    o.extDigits = o.extDigitsEmpty ? 0 : std::stoi(digitsText);
    o.extSuffix = std::move(suffix);
    o.start = start;
    return o;
}

TEST(NumberingRule, BuildsNamesFromTheBoxes)
{
    // Numbers both parts with one shared number per row. Row 0 gets 5 in "x5.y5" and row 1 gets 6
    // in "x6y6". No dot is added when the old name had no extension, as "READMEjpg02" also shows.
    NumberingOptions both;
    both.rebuildExtension = true;
    both.mainName = "x";
    both.newExtension = "y";
    both.extDigitsEmpty = false;
    both.extDigits = 1;
    both.start = 5;

    struct Case {
        const char* label;
        NumberingOptions options;
        Names old, expected;
    } const cases[] = {
        {"initial panel", NumberingOptions{}, {"a.txt", "b.txt", "c.txt"}, {"0.txt", "1.txt", "2.txt"}},
        {"worked example", NameScope("P", "N", "S", 3, 8, 2),
         {"photo1.jpg", "photo2.jpg", "notes"}, {"PN008S.jpg", "PN010S.jpg", "PN012S"}},
        {"digits 3 from 1", NameScope("", "", "", 3, 1, 1),
         {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"},
         {"001", "002", "003", "004", "005", "006", "007", "008", "009", "010", "011", "012"}},
        {"wider numbers are never cut", NameScope("", "", "", 2, 99, 1),
         {"a", "b", "c"}, {"99", "100", "101"}},
        {"empty increment repeats the start", NameScope("n", "", "", 1, 4, 0),
         {"a.txt", "b.txt"}, {"n4.txt", "n4.txt"}},
        {"counting down", NameScope("", "", "", 3, 10, -1),
         {"a", "b", "c"}, {"010", "009", "008"}},
        {"all boxes empty still numbers", NameScope("", "", "", 0, 7, 1), {"a.txt"}, {"7.txt"}},
        {"leading dot of the base name kept", NameScope("", "x", "", 1, 0, 1),
         {".hidden.txt", ".bashrc"}, {".x0.txt", "x1.bashrc"}},
        {"multi-byte pieces", NameScope(kZhong, "", kWen, 2, 1, 1),
         {"song.mp3", kZhong + ".mp3"}, {kZhong + "01" + kWen + ".mp3", kZhong + "02" + kWen + ".mp3"}},
        {"extension boxes all empty drop the extension", ExtScope("", "", "", "", 0),
         {"a.txt", "a.b.txt", "README"}, {"a", "a.b", "README"}},
        {"fixed new extension", ExtScope("", "jpg", "", "", 0),
         {"a.txt", "README", "name."}, {"a.jpg", "README.jpg", "name.jpg"}},
        {"fixed extension with prefix and suffix", ExtScope("p", "jpg", "", "s", 3),
         {"a.txt"}, {"a.pjpgs"}},
        {"numbered extension", ExtScope("", "jpg", "2", "", 1),
         {"a.txt", "README", "name."}, {"a.jpg01", "READMEjpg02", "name.jpg03"}},
        {"digit box alone", ExtScope("", "", "0", "", 0), {"a.txt", "b.txt"}, {"a.0", "b.1"}},
        {"scope all shares the number", both, {"a.txt", "b"}, {"x5.y5", "x6y6"}},
    };
    // Row k gets start + k * increment, zero-padded to the digit count and framed by prefix, main
    // name and suffix. In the worked example, row 1 gets 8 + 1 * 2 = 10, giving "010" and then
    // "PN010S" plus ".jpg". "notes" has no extension, so nothing follows its number.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(NewNames(ApplyNumberingRule, c.options, c.old), c.expected);
    }
}

// For example, digits 3 with -5 gives "-05": the sign takes one of the three places. Row 2 of
// "past INT32_MAX" is 2147483647 + 2 * 2147483647 = 6442450941, which does not fit in 32 bits.
TEST(NumberingRule, NegativeAndHugeNumbers)
{
    struct Case {
        const char* label;
        std::int32_t digits, start, increment;
        Names expected;
    } const cases[] = {
        // The sign counts toward the digit count; zeros go behind it.
        {"zeros after the sign", 3, -5, 5, {"-05", "000", "005"}},
        {"sign fills the width", 2, -5, 1, {"-5", "-4", "-3"}},
        {"negative wider than digits", 1, -12, -1, {"-12", "-13", "-14"}},
        // start + k * increment is computed in 64 bits and printed as it is.
        {"past INT32_MAX", 1, INT32_MAX, INT32_MAX, {"2147483647", "4294967294", "6442450941"}},
        {"past INT32_MIN", 1, INT32_MIN, INT32_MIN, {"-2147483648", "-4294967296", "-6442450944"}},
        {"negative digit count", -3, 7, 1, {"7", "8", "9"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(NewNames(ApplyNumberingRule, NameScope("", "", "", c.digits, c.start, c.increment),
                      Names{"a", "b", "c"}),
                  c.expected);
    }
}

// Returns only the zeros to place after any sign: the digit count minus the printed length, never
// below zero. For example, 12 digits against the ten characters of 6442450941 gives two zeros, and
// 3 against "-5" gives one.
TEST(NumberingRule, LeadingZeros)
{
    struct Case {
        std::int32_t digits;
        std::int64_t number;
        const char* zeros;
    } const cases[] = {
        {3, 5, "00"},  {3, 123, ""},  {3, 1234, ""}, {1, 0, ""},   {0, 5, ""},
        {-2, 5, ""},   {3, -5, "0"},  {2, -5, ""},   {8, 42, "000000"},
        {12, 6442450941, "00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LeadingZeros(c.digits, c.number), c.zeros) << c.digits << " " << c.number;
}

// From the results, the arguments after the count are prefix, main, suffix, digits, start and
// increment. The numbers run 3, 7, 11, 15. A part that starts with a dot keeps it, so ".txt"
// becomes ".ab03c" and "." becomes ".ab15c", while the fifth part is past the count of 4.
TEST(NumberingRule, ComposeNumberedRewritesOnlyTheFirstNParts)
{
    std::vector<std::string> parts = {".txt", "", "base", ".", "untouched"};
    ComposeNumbered(parts, 4, "a", "b", "c", 2, 3, 4);
    EXPECT_EQ(parts, (Names{".ab03c", "ab07c", "ab11c", ".ab15c", "untouched"}));

    // A count of 99 clamps to the five parts, so "untouched" becomes "4". The leading dots written
    // by the first call survive the rewrite.
    ComposeNumbered(parts, 99, "", "", "", 1, 0, 1);  // clamped to the list's size
    EXPECT_EQ(parts, (Names{".0", "1", "2", ".3", "4"}));
}

// ---------------------------------------------------------------------------------------
// Find, replace and delete

ReplaceOptions Replace(std::string find, std::string replacement, bool names, bool exts,
                       bool caseSensitive = false)
{
    // searchNames and searchExtensions pick the parts searched; both true is the "scope all" case
    // below.
    ReplaceOptions o;
    o.find = std::move(find);
    o.replacement = std::move(replacement);
    o.searchNames = names;
    o.searchExtensions = exts;
    o.caseSensitive = caseSensitive;
    return o;
}

// In the extension, the search starts after its dot, so the dot itself is never matched. An
// extension left as a bare dot is dropped whenever extensions are searched, even with no match.
// When only names are searched, the trailing dot stays.
TEST(ReplaceRule, ReplacesInTheChosenParts)
{
    struct Case {
        const char* label;
        ReplaceOptions options;
        Names old, expected;
    } const cases[] = {
        {"every occurrence, names only", Replace("abc", "X", true, false),
         {"abcabc.abc"}, {"XX.abc"}},
        {"case folded", Replace("ABC", "X", true, false), {"abc.txt", "aBc.txt"}, {"X.txt", "X.txt"}},
        {"case sensitive", Replace("ABC", "X", true, false, true), {"abc.txt", "ABC.txt"}, {"abc.txt", "X.txt"}},
        {"replacement not rescanned", Replace("a", "aa", true, false), {"aa.txt"}, {"aaaa.txt"}},
        {"no overlap", Replace("aa", "b", true, false), {"aaa.txt"}, {"ba.txt"}},
        {"dots inside the base name", Replace(".", "", true, false), {"a.b.txt"}, {"ab.txt"}},
        {"the separating dot is never found", Replace(".", "", false, true), {"a.tar.gz"}, {"a.tar.gz"}},
        {"bare dot dropped", Replace("txt", "", false, true), {"a.txt"}, {"a"}},
        {"scope all", Replace("txt", "", true, true), {"a.txt", "txt.doc"}, {"a", ".doc"}},
        {"no match still drops a trailing dot", Replace("zzz", "", false, true),
         {"name.", "README", "a.txt"}, {"name", "README", "a.txt"}},
        {"names only keeps a trailing dot", Replace("zzz", "", true, false), {"name."}, {"name."}},
        {"delete inside the extension", Replace("t", "", false, true), {"a.txt"}, {"a.x"}},
        {"empty replacement deletes", Replace("-", "", true, false), {"a-b--c.d-e"}, {"abc.d-e"}},
        {"no match across the split", Replace("b.c", "X", true, true), {"ab.cd"}, {"ab.cd"}},
        {"empty find changes nothing", Replace("", "X", true, true),
         {"a.txt", "name.", "README"}, {"a.txt", "name.", "README"}},
    };
    // Each replacement continues the search after the inserted text, so "a" to "aa" on "aa" gives
    // "aaaa", and "aa" in "aaa" matches once.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(NewNames(ApplyReplaceRule, c.options, c.old), c.expected);
    }
}

// A byte match counts only if it starts and ends on character boundaries. After a rejected match
// the search goes on, so a later whole match is still replaced. Case folding reaches ASCII letters
// only, leaving full-width and accented letters apart.
TEST(ReplaceRule, MatchesWholeCharactersOnly)
{
    // The find text "\xAD\xE4\xB8" used below is the last byte of the first character plus the
    // first two bytes of the second.
    const std::string zhongzhong = kZhong + kZhong;  // E4 B8 AD E4 B8 AD
    struct Case {
        const char* label;
        ReplaceOptions options;
        Names old, expected;
    } const cases[] = {
        {"whole character", Replace(kZhong, "zh", true, false),
         {kZhong + kWen + kZhong + ".txt"}, {"zh" + kWen + "zh.txt"}},
        {"tail bytes of a character", Replace("\xB8\xAD", "X", true, false, true),
         {kZhong + ".txt"}, {kZhong + ".txt"}},
        {"bytes straddling two characters", Replace("\xAD\xE4\xB8", "X", true, false, true),
         {zhongzhong}, {zhongzhong}},
        {"straddling, case folded", Replace("\xAD\xE4\xB8", "X", true, false), {zhongzhong}, {zhongzhong}},
        {"ends inside a character", Replace("a\xE4", "X", true, false), {"a" + kZhong}, {"a" + kZhong}},
        {"ends inside a character, case sensitive", Replace("a\xE4\xB8", "X", true, false, true),
         {"a" + kZhong}, {"a" + kZhong}},
        // The first byte match straddles two characters; the second one is whole (three
        // stray bytes that are characters of their own).
        {"later whole match still found", Replace("\xAD\xE4\xB8", "X", true, false, true),
         {zhongzhong + "\xAD\xE4\xB8"}, {zhongzhong + "X"}},
        {"later whole match, case folded", Replace("\xAD\xE4\xB8", "X", true, false),
         {zhongzhong + "\xAD\xE4\xB8"}, {zhongzhong + "X"}},
        // Full-width and accented letters are not folded.
        {"full-width kept apart", Replace("\xEF\xBC\xA1", "X", true, false), {"\xEF\xBD\x81"}, {"\xEF\xBD\x81"}},
        {"accented kept apart", Replace("\xC3\xA4", "X", true, false), {"\xC3\x84.txt"}, {"\xC3\x84.txt"}},
        // Bytes that are not UTF-8 are characters of their own.
        {"invalid bytes around a match", Replace("ab", "X", true, false),
         {"\xFF\xFE" "ab\xFF.txt"}, {"\xFF\xFEX\xFF.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(NewNames(ApplyReplaceRule, c.options, c.old), c.expected);
    }
}

// ReplaceAll edits text in place from byte offset from and returns the number of replacements. An
// offset at or past the end gives 0, as does an empty find.
TEST(ReplaceRule, ReplaceAllCountsAndStartsAtTheOffset)
{
    struct Case {
        std::string text, find, replacement;
        std::size_t from;
        bool caseSensitive;
        std::string expected;
        std::size_t count;
    } const cases[] = {
        {"aXa", "a", "b", 0, true, "bXb", 2},
        {"aXa", "a", "b", 1, true, "aXb", 1},
        {".txt", "t", "T", 1, true, ".TxT", 2},
        {"abc", "c", "d", 3, true, "abc", 0},
        {"abc", "c", "d", 99, true, "abc", 0},
        {"abc", "", "d", 0, true, "abc", 0},
        {"AbAB", "ab", "-", 0, false, "--", 2},
        {"AbAB", "ab", "-", 0, true, "AbAB", 0},
        // Neighbours of the letter ranges differ from them by the same bit as the cases do.
        {"{", "[", "x", 0, false, "{", 0},
        {"@", "`", "x", 0, false, "@", 0},
        {"^~", "~", "x", 0, false, "^x", 1},
    };
    // The ".txt" case starting at 1 shows byte 0 is left out of the search while both later t's
    // are replaced.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " / " + c.find);
        // Copied because ReplaceAll rewrites its text argument.
        std::string text = c.text;
        EXPECT_EQ(ReplaceAll(text, c.find, c.replacement, c.from, c.caseSensitive), c.count);
        EXPECT_EQ(text, c.expected);
    }
}

// ---------------------------------------------------------------------------------------
// Insertion

InsertOptions Insert(std::string nameText, InsertMode nameMode, std::int32_t namePos,
                     std::string extText, InsertMode extMode, std::int32_t extPos)
{
    // Each part has its own text, mode and position. With None the part is left alone; with End
    // the position is ignored.
    InsertOptions o;
    o.nameText = std::move(nameText);
    o.nameMode = nameMode;
    o.namePosition = namePos;
    o.extText = std::move(extText);
    o.extMode = extMode;
    o.extPosition = extPos;
    return o;
}

// The extension text stays empty, so the extension part inserts nothing.
InsertOptions IntoName(std::string text, std::int32_t pos, InsertMode mode = InsertMode::Position)
{
    return Insert(std::move(text), mode, pos, "", InsertMode::Position, 1);
}

InsertOptions IntoExt(std::string text, std::int32_t pos, InsertMode mode = InsertMode::Position)
{
    return Insert("", InsertMode::Position, 1, std::move(text), mode, pos);
}

// Name positions are 1-based: position 1 is before the first character and length + 1 is after the
// last. Extension positions count from behind the dot, so position 0 falls before the dot, at the
// end of the base. A name with no extension gains a dot and the text, unless the text is empty.
TEST(InsertRule, InsertsAtPositionsAndEnds)
{
    constexpr auto kEnd = InsertMode::End;
    constexpr auto kNone = InsertMode::None;
    struct Case {
        const char* label;
        InsertOptions options;
        Names old, expected;
    } const cases[] = {
        {"initial panel", InsertOptions{}, {"abc.txt", "README", "name.", ".bashrc"},
         {"abc.txt", "README", "name.", ".bashrc"}},
        {"name position 1", IntoName("X", 1), {"abc.txt"}, {"Xabc.txt"}},
        {"name position 3", IntoName("X", 3), {"abc.txt"}, {"abXc.txt"}},
        {"name one past the end", IntoName("X", 4), {"abc.txt"}, {"abcX.txt"}},
        {"name end", IntoName("X", 1, kEnd), {"abc.txt", "README"}, {"abcX.txt", "READMEX"}},
        {"name none", IntoName("X", 1, kNone), {"abc.txt"}, {"abc.txt"}},
        {"empty base name", IntoName("X", 5), {".bashrc"}, {"X.bashrc"}},
        {"ext position 1 is behind the dot", IntoExt("X", 1), {"abc.txt"}, {"abc.Xtxt"}},
        {"ext position at the end", IntoExt("X", 4), {"abc.txt"}, {"abc.txtX"}},
        {"ext end", IntoExt("X", 1, kEnd), {"abc.txt"}, {"abc.txtX"}},
        {"ext none", IntoExt("X", 1, kNone), {"abc.txt", "README"}, {"abc.txt", "README"}},
        {"emptied ext box goes before the dot", IntoExt("X", 0), {"abc.txt"}, {"abcX.txt"}},
        {"no extension gets one", IntoExt("bak", 3), {"README"}, {"README.bak"}},
        {"no extension gets one at the end too", IntoExt("bak", 1, kEnd), {"README"}, {"README.bak"}},
        {"no extension, empty text", IntoExt("", 1), {"README"}, {"README"}},
        {"trailing dot", IntoExt("X", 1), {"name."}, {"name.X"}},
        {"both ends", Insert("X", kEnd, 1, "X", kEnd, 1), {"abc.txt"}, {"abcX.txtX"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(NewNames(ApplyInsertRule, c.options, c.old), c.expected);
    }
}

// Name positions below 1 clamp to the start and those past the end clamp to the end. Extension
// positions below 1 go before the dot. INT32_MIN and INT32_MAX check the same clamping at the
// limits of the option's type.
TEST(InsertRule, PositionsOutsideTheTextGoToTheNearerEnd)
{
    struct Case {
        const char* label;
        InsertOptions options;
        std::string expected;
    } const cases[] = {
        {"name 0", IntoName("X", 0), "Xabc.txt"},
        {"name negative", IntoName("X", -7), "Xabc.txt"},
        {"name INT32_MIN", IntoName("X", INT32_MIN), "Xabc.txt"},
        {"name far past the end", IntoName("X", 255), "abcX.txt"},
        {"name INT32_MAX", IntoName("X", INT32_MAX), "abcX.txt"},
        {"ext far past the end", IntoExt("X", 200), "abc.txtX"},
        {"ext INT32_MAX", IntoExt("X", INT32_MAX), "abc.txtX"},
        {"ext negative", IntoExt("X", -3), "abcX.txt"},
        {"ext INT32_MIN", IntoExt("X", INT32_MIN), "abcX.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(NewNames(ApplyInsertRule, c.options, Names{"abc.txt"}), Names{c.expected});
    }
}

// Positions count characters, whatever their length in bytes.
TEST(InsertRule, PositionsCountCharacters)
{
    // Position 3 is one past the last of the two characters; 4 and 7 clamp to it.
    const std::string base = kZhong + kWen;  // two characters of three bytes each
    struct Case {
        std::int32_t position;
        std::string expected;
    } const cases[] = {
        {1, "X" + kZhong + kWen},
        {2, kZhong + "X" + kWen},
        {3, kZhong + kWen + "X"},
        {4, kZhong + kWen + "X"},
        {7, kZhong + kWen + "X"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(NewNames(ApplyInsertRule, IntoName("X", c.position), Names{base + ".txt"}),
                  Names{c.expected + ".txt"});
    }
    // Four characters of three bytes each: position 5 is the end, position 2 falls after the first
    // character.
    const struct {
        std::int32_t position;
        const char* expected;
    } photos[] = {{2, "海X南照片.txt"}, {3, "海南X照片.txt"}, {4, "海南照X片.txt"}, {5, "海南照片X.txt"}};
    for (const auto& c : photos)
        EXPECT_EQ(NewNames(ApplyInsertRule, IntoName("X", c.position), Names{"海南照片.txt"}), Names{c.expected})
            << c.position;
    // A byte that is not UTF-8 counts as one character and is never split from its text.
    EXPECT_EQ(NewNames(ApplyInsertRule, IntoName("X", 2), Names{"\xff" + kZhong + ".txt"}),
              Names{"\xffX" + kZhong + ".txt"});
    // Extensions too: ".中文" holds the dot and two characters.
    EXPECT_EQ(NewNames(ApplyInsertRule, IntoExt("X", 2), Names{"a." + base}), Names{"a." + kZhong + "X" + kWen});
}

// ---------------------------------------------------------------------------------------
// Letter case

TEST(CaseRule, ChangesLettersOfEveryScript)
{
    // FirstUpper and FirstLower change only the first letter of the part, skipping digits, spaces
    // and Chinese characters before it, and leave the rest as it was.
    constexpr auto U = CaseMode::AllUpper;
    constexpr auto L = CaseMode::AllLower;
    constexpr auto FU = CaseMode::FirstUpper;
    constexpr auto FL = CaseMode::FirstLower;
    const std::string fullWidthAb = "\xEF\xBD\x81\xEF\xBD\x82";  // ａｂ
    // The first two fields are the name and extension modes. Per the "name only" and "extension
    // only" cases, the two bools pick which part the rule changes. The default options turn both
    // parts to capitals.
    struct Case {
        const char* label;
        CaseOptions options;
        Names old, expected;
    } const cases[] = {
        {"initial panel", CaseOptions{}, {"a.txt", "Mixed Case.Mp3"}, {"A.TXT", "MIXED CASE.MP3"}},
        {"small name, capital ext", {L, U}, {"ReadMe.Txt"}, {"readme.TXT"}},
        {"first capital", {FU, FU}, {"hello world.txt"}, {"Hello world.Txt"}},
        {"first small keeps the rest", {FL, L}, {"HELLO.TXT"}, {"hELLO.txt"}},
        {"leading non-letters skipped", {FU, L}, {"01 song.MP3"}, {"01 Song.mp3"}},
        {"neighbours of the letter ranges", {U, L}, {"@[`{az.AZ@[`{"}, {"@[`{AZ.az@[`{"}},
        {"no letters", {FU, FU}, {"123.456", "123"}, {"123.456", "123"}},
        {"empty base name", {FU, FU}, {".bashrc"}, {".Bashrc"}},
        {"no extension", {L, U}, {"README", "name."}, {"readme", "name."}},
        {"chinese unchanged", {U, U}, {kZhong + kWen + ".txt"}, {kZhong + kWen + ".TXT"}},
        {"chinese unchanged, small", {L, L}, {kZhong + "AB.TXT"}, {kZhong + "ab.txt"}},
        // Letters beyond ASCII change case by Unicode's rules (ＡＢ, É).
        {"full-width letters change case", {U, L}, {fullWidthAb + "c.TXT"}, {"\xEF\xBC\xA1\xEF\xBC\xA2" "C.txt"}},
        {"full-width letter is the first letter", {FU, FU}, {fullWidthAb + "cd.txt"}, {"\xEF\xBC\xA1\xEF\xBD\x82" "cd.Txt"}},
        {"accented letter is the first letter", {FU, FL}, {"\xC3\xA9" "ab.TXT"}, {"\xC3\x89" "ab.tXT"}},
        {"first letter after a Chinese character", {FU, FU}, {kZhong + "ab.txt"}, {kZhong + "Ab.Txt"}},
        // An invalid lead byte is a character of one byte: the letter after it is next.
        {"letter after an invalid byte", {FU, U}, {"\xC3" "ab"}, {"\xC3" "Ab"}},
        // The command line's --scope keeps the other part's bytes, whatever its mode says.
        {"name only", {U, U, true, false}, {"ab.txt", "Cd.Mp3", ".bashrc"}, {"AB.txt", "CD.Mp3", ".bashrc"}},
        {"extension only", {FU, L, false, true}, {"ab.TXT", "cd", "e.f.G"}, {"ab.txt", "cd", "e.f.g"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(NewNames(ApplyCaseRule, c.options, c.old), c.expected);
    }
}

// Only A to Z and a to z count, 52 of the 256 byte values. 0xC1 and 0xE1 are 'A' and 'a' with the
// high bit set and must not count.
TEST(CaseRule, IsAsciiLetter)
{
    int letters = 0;
    for (int b = 0; b < 256; ++b)
        letters += IsAsciiLetter(static_cast<char>(b)) ? 1 : 0;
    EXPECT_EQ(letters, 52);
    for (char c : {'A', 'Z', 'a', 'z', 'm'})
        EXPECT_TRUE(IsAsciiLetter(c)) << c;
    for (char c : {'@', '[', '`', '{', '0', '.', '\0', '\xC1', '\xE1'})
        EXPECT_FALSE(IsAsciiLetter(c)) << static_cast<int>(static_cast<unsigned char>(c));
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Large lists are worked in pieces on several threads: every row gets exactly the name it
// would get alone (numbering: the number of its own row), including the rows at the cuts.

TEST(RulesOnLargeLists, EveryRowAsIfWorkedAlone)
{
    const int count = 100003;  // not a multiple of any piece count
    Names old;
    old.reserve(count);
    // Four shapes repeat: a plain name with an extension, a Chinese name with no extension, a name
    // starting with a dot, and a double extension.
    for (int r = 0; r < count; ++r) {
        switch (r % 4) {
        case 0: old.push_back("Song " + std::to_string(r) + ".MP3"); break;
        case 1: old.push_back(kZhong + "f" + std::to_string(r)); break;
        case 2: old.push_back(".hidden" + std::to_string(r) + ".txt"); break;
        default: old.push_back("F0f" + kWen + std::to_string(r) + ".Tar.gz"); break;
        }
    }
    ReplaceOptions replace;
    replace.find = "f";
    replace.replacement = "[x]";
    replace.caseSensitive = false;
    replace.searchNames = replace.searchExtensions = true;
    InsertOptions insert;
    insert.nameText = "+";
    insert.nameMode = InsertMode::Position;
    insert.namePosition = 3;
    insert.extText = "e";
    insert.extMode = InsertMode::End;
    CaseOptions upper;
    upper.nameMode = CaseMode::AllUpper;
    upper.extMode = CaseMode::AllLower;

    // Each entry runs a rule over a whole list and returns its new names, so one call can run the
    // full list and another a single row.
    const std::vector<std::pair<const char*, std::function<Names(const Names&)>>> rules{
        {"replace", [&](const Names& n) { return NewNames(ApplyReplaceRule, replace, n); }},
        {"insert", [&](const Names& n) { return NewNames(ApplyInsertRule, insert, n); }},
        {"case", [&](const Names& n) { return NewNames(ApplyCaseRule, upper, n); }},
    };
    for (const auto& [label, run] : rules) {
        const Names all = run(old);
        ASSERT_EQ(all.size(), old.size()) << label;
        // Only rows within one of a cut into 2 to 8 equal pieces, every 991st row and the last row
        // are checked against a single-row run. For two pieces the cut is 100003 * 1 / 2 = 50001,
        // so rows 50000 to 50002 are checked.
        for (int r = 0; r < count; ++r) {
            // Every row near a cut into 2 to 8 pieces, and a spread of the others.
            bool nearCut = false;
            for (int pieces = 2; pieces <= 8 && !nearCut; ++pieces)
                for (int k = 1; k < pieces && !nearCut; ++k)
                    nearCut = std::abs(r - static_cast<int>(static_cast<long long>(count) * k / pieces)) <= 1;
            if (!nearCut && r % 991 != 0 && r != count - 1)
                continue;
            // A list of one row forms a single piece, so its result is the name the row gets
            // alone.
            EXPECT_EQ(all[static_cast<std::size_t>(r)], run({old[static_cast<std::size_t>(r)]})[0])
                << label << " row " << r;
        }
    }

    // Row r must get 5 + 2 * r, for example "n11" for row 3. No padding appears because the digit
    // count is left at its default.
    NumberingOptions numbering;
    numbering.rebuildName = true;
    numbering.namePrefix = "n";
    numbering.start = 5;
    numbering.increment = 2;
    const Names numbered = NewNames(ApplyNumberingRule, numbering, old);
    for (int r = 0; r < count; ++r) {
        // Extensions are cut at the last dot, so "F0f文3.Tar.gz" keeps ".gz".
        const std::string ext(SplitView(old[static_cast<std::size_t>(r)]).ext);
        // Rows with r % 4 == 2 start with a dot, which the rebuilt base name keeps, as in "leading
        // dot of the base name kept".
        const std::string dot = r % 4 == 2 ? "." : "";
        ASSERT_EQ(numbered[static_cast<std::size_t>(r)], dot + "n" + std::to_string(5 + 2 * r) + ext)
            << "row " << r;
    }
}

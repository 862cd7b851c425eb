// The replace rule with a regular expression: PCRE2's matching over base names and
// extensions, the replacement's group references, and the limits that stop a runaway match.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "list/FileList.h"
#include "rules/RegexReplace.h"
#include "rules/ReplaceRule.h"
#include "rules/Rule.h"

namespace {

using Names = std::vector<std::string>;

// Compile returns either a RegexReplacer or a RegexError. A failed compile records a test failure
// and returns an empty string so the case table keeps running.
std::string Replaced(const std::string& pattern, const std::string& replacement, const std::string& text,
                     bool caseSensitive = true)
{
    auto compiled = RegexReplacer::Compile(pattern, replacement, caseSensitive);
    const auto* replacer = std::get_if<RegexReplacer>(&compiled);
    if (!replacer) {
        ADD_FAILURE() << "does not compile: " << std::get<RegexError>(compiled).Text();
        return {};
    }
    std::string out = "kept:";
    replacer->AppendReplaced(out, text);
    EXPECT_EQ(out.substr(0, 5), "kept:") << "must append, not overwrite";
    // This drops the five characters of the "kept:" prefix, leaving only what AppendReplaced
    // added.
    return out.substr(5);
}

TEST(RegexReplace, MatchesAndExpandsGroups)
{
    // Two digits after $ name one group, so $11 is "k", $10 is "j" and $1 is "a". For "x*" on
    // "axxb" the matches are: empty at 0, "xx", empty at 3 right after that non-empty match, then
    // empty at the end, giving "-a--b-".
    struct Case {
        const char* pattern;
        const char* replacement;
        const char* text;
        const char* expected;
    } const cases[] = {
        {"(\\d+)-(\\w+)", "$2_$1", "01-intro", "intro_01"},
        {"(?<num>\\d+)", "[${num}]", "track7b12", "track[7]b[12]"},
        {"o", "$0$0", "foo", "foooo"},
        {"x", "$$1", "axb", "a$1b"},
        {"x", "${0}!", "axb", "ax!b"},
        {"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)", "$11$10$1", "abcdefghijk", "kja"},
        {"(a)|(b)", "<$2>", "ab", "<><b>"},  // an unset group is empty
        {"x", "$a$", "x", "$a$"},            // a dollar before nothing it names stays
        // Empty matches: once between characters, never twice at one place.
        {"", "-", "abc", "-a-b-c-"},
        {"x*", "-", "axxb", "-a--b-"},
        {"^", "<", "abc", "<abc"},
        {"$", ">", "abc", "abc>"},
        {"^a|c$", "_", "abca", "_bca"},
        // Characters, not bytes: "." is one Chinese character; \p{Han} finds only Han.
        {".", "·", "中文", "··"},
        {"\\p{Han}+", "X", "第01集中文abc", "X01Xabc"},
        {"(?<=第)\\d+", "N", "第01集 02", "第N集 02"},
        {"\\w+", "W", "été über", "W W"},  // Unicode word characters (UCP)
    };
    // The trace names the pattern, replacement and text of a failing case.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " -> " + c.replacement + " on " + c.text);
        EXPECT_EQ(Replaced(c.pattern, c.replacement, c.text), c.expected);
    }
}

TEST(RegexReplace, CaselessMatchingFoldsUnicode)
{
    // Caseless matching folds É to é, beyond ASCII.
    EXPECT_EQ(Replaced("éclair", "X", "ÉCLAIR éclair", false), "X X");
    EXPECT_EQ(Replaced("éclair", "X", "ÉCLAIR éclair", true), "ÉCLAIR X");
    // Folding maps one character to one character, so ß never matches SS, while Straße matches
    // straße caselessly.
    EXPECT_EQ(Replaced("straße", "X", "STRASSE Straße", false), "STRASSE X");  // no multi-char folding
}

TEST(RegexReplace, InvalidUtf8IsNeverPartOfAMatch)
{
    // The invalid byte is copied through unchanged, and "." still matches the letters on either
    // side.
    EXPECT_EQ(Replaced(".", "x", std::string("a\xFF" "b")), std::string("x\xFF" "x"));
}

TEST(RegexReplace, ErrorsGivePcre2sMessageAndOffset)
{
    struct Case {
        const char* pattern;
        const char* replacement;
        std::size_t offset;
        bool inReplacement;
    } const cases[] = {
        {"a(b", "", 3, false},
        {"[a-", "", 3, false},
        {"a**", "", 2, false},
        {"(a)", "$2", 0, true},
        {"(a)", "x${name}", 1, true},
        {"(a)", "${1", 0, true},
    };
    // For a pattern error, the offset counts into the pattern. For a replacement error,
    // inReplacement is set and the offset counts into the replacement. Text() must show that
    // offset in decimal together with a fixed phrase.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " / " + c.replacement);
        const auto compiled = RegexReplacer::Compile(c.pattern, c.replacement, true);
        ASSERT_TRUE(std::holds_alternative<RegexError>(compiled));
        const RegexError& error = std::get<RegexError>(compiled);
        EXPECT_EQ(error.offset, c.offset);
        EXPECT_EQ(error.inReplacement, c.inReplacement);
        EXPECT_FALSE(error.message.empty());
        EXPECT_NE(error.Text().find("正则表达式"), std::string::npos);
        EXPECT_NE(error.Text().find(std::to_string(c.offset)), std::string::npos);
    }
    // PCRE2's own words reach the user.
    const auto missing = std::get<RegexError>(RegexReplacer::Compile("a(b", "", true));
    EXPECT_NE(missing.message.find("missing closing parenthesis"), std::string::npos) << missing.message;
}

// Every name becomes a row in the same folder.
FileList MakeList(const Names& names)
{
    FileList files;
    for (const std::string& name : names)
        files.AppendRow(name, "/srv/music/");
    return files;
}

TEST(RegexReplaceRule, BaseNameAndExtensionAreMatchedApart)
{
    ReplaceOptions o;
    o.regex = true;
    o.find = "^(.)";
    o.replacement = "<$1>";
    o.caseSensitive = true;
    struct Case {
        bool names, exts;
        Names expected;
    } const cases[] = {
        {true, false, {"<a>bc.mp3", "<R>EADME", ".bashrc"}},  // the base of ".bashrc" is empty
        {false, true, {"abc.<m>p3", "README", ".<b>ashrc"}},
        {true, true, {"<a>bc.<m>p3", "<R>EADME", ".<b>ashrc"}},
    };
    // The options are reused between cases, but each case starts from a fresh list, since applying
    // the rule overwrites newNames.
    for (const Case& c : cases) {
        o.searchNames = c.names;
        o.searchExtensions = c.exts;
        FileList files = MakeList({"abc.mp3", "README", ".bashrc"});
        RuleContext context;
        context.rows = files.count();
        // "^(.)" is anchored at the start of the base name and of the extension separately.
        // ".bashrc" has an empty base, so only its extension gets a match.
        ApplyRule(Rule{o}, files, context);
        EXPECT_EQ(files.newNames, c.expected);
        EXPECT_TRUE(context.rowIssues.empty());
    }
    // An extension emptied by the expression loses its dot, as with a plain find text.
    o.find = "mp3";
    o.replacement = "";
    FileList files = MakeList({"a.mp3"});
    ApplyReplaceRule(o, files, 1);
    EXPECT_EQ(files.newNames, Names{"a"});
}

// On thirty "a"s followed by "b", "(a+)+$" backtracks so much that the match limit stops it. Only
// that row is marked and keeps its name, while "aaa.txt" still becomes "x.txt".
TEST(RegexReplaceRule, CatastrophicPatternMarksTheRowAndKeepsItsName)
{
    ReplaceOptions o;
    o.regex = true;
    o.find = "(a+)+$";
    o.replacement = "x";
    const std::string slow = std::string(30, 'a') + "b.txt";
    FileList files = MakeList({"aaa.txt", slow, "b.txt"});
    RuleContext context;
    context.rows = files.count();
    ApplyRule(Rule{o}, files, context);
    EXPECT_EQ(files.newNames, (Names{"x.txt", slow, "b.txt"}));
    ASSERT_EQ(context.rowIssues.size(), 1U);
    // The first member of the pair is the row's index.
    EXPECT_EQ(context.rowIssues[0].first, 1);
    EXPECT_EQ(context.rowIssues[0].second.problem, RowProblem::RegexTooComplex);
    EXPECT_EQ(ConflictText(context.rowIssues[0].second), "正则表达式过于复杂");
}

TEST(RegexReplaceRule, APatternThatDoesNotCompileChangesNothing)
{
    ReplaceOptions o;
    o.regex = true;
    o.find = "(";
    o.replacement = "x";
    // ReplaceRuleError reports the pattern that fails to compile, and applying the rule then
    // leaves every name as it is.
    ASSERT_TRUE(ReplaceRuleError(o).has_value());
    FileList files = MakeList({"a(b.txt"});
    ApplyReplaceRule(o, files, 1);
    EXPECT_EQ(files.newNames, Names{"a(b.txt"});
    // The same text as a plain find text is fine.
    o.regex = false;
    EXPECT_FALSE(ReplaceRuleError(o).has_value());
    ApplyReplaceRule(o, files, 1);
    // As plain text, "(" is simply found and replaced.
    EXPECT_EQ(files.newNames, Names{"axb.txt"});
}

}  // namespace

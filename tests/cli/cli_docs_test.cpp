// The help and the man page document every rule option the parser takes, with the value
// each expects, and the man page's rule section names no option the parser lacks.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "CliRunner.h"
#include "TestUtil.h"
#include "rules/Rule.h"

namespace {

// The man page as a reader sees it: roff's escapes and font changes removed, macros and
// quotes dropped, runs of blanks made one space.
std::string PlainText(const std::string& roff)
{
    std::string out;
    bool lineStart = true;
    for (std::size_t i = 0; i < roff.size(); ++i) {
        const char c = roff[i];
        if (lineStart && c == '.') {  // a macro name: .B, .BI, .TP ...
            while (i + 1 < roff.size() && roff[i + 1] != ' ' && roff[i + 1] != '\n')
                ++i;
            lineStart = false;
            continue;
        }
        lineStart = c == '\n';
        if (c == '\\' && i + 1 < roff.size()) {
            const char next = roff[i + 1];
            if (next == '-' || next == 'e')
                out += next == '-' ? '-' : '\\';
            else if (next == 'f' && i + 2 < roff.size())
                ++i;  // \fB, \fR ...: one more character
            ++i;
            continue;
        }
        if (c == '"')
            continue;
        if ((c == ' ' || c == '\n' || c == '\t') && !out.empty() && out.back() == ' ')
            continue;
        out += c == '\n' || c == '\t' ? ' ' : c;
    }
    return out;
}

// Whether `text` holds `word` not followed by more of an option's name ("--ext" is not
// found in "--ext-at").
bool HoldsWord(const std::string& text, const std::string& word)
{
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        const std::size_t end = at + word.size();
        if (end == text.size() || !(std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '-'))
            return true;
    }
    return false;
}

// "--name value", or "--name" for an option without a value.
std::string Usage(const RuleOption& option)
{
    std::string usage(option.name);
    if (!option.value.empty())
        usage.append(" ").append(option.value);
    return usage;
}

TEST(CliDocs, EveryRuleOptionIsInTheHelpAndTheManPage)
{
    testutil::TempDir state;
    const CliRun help = RunCli({"--help"}, {}, state.path().string());
    ASSERT_EQ(help.status, 0);
    const std::string man = PlainText(testutil::ReadFile(TQ_CLI_MAN));
    ASSERT_NE(man.find("规则"), std::string::npos) << "man page not read: " << TQ_CLI_MAN;

    std::set<std::string_view> choosers;
    for (const RuleKindInfo* kind : RuleKinds()) {
        SCOPED_TRACE(std::string(kind->title));
        ASSERT_FALSE(kind->options.empty());
        // The rule's own option chooses it; no option chooses two rules.
        EXPECT_TRUE(kind->options.front().choosesRule);
        EXPECT_NE(help.out.find("“" + std::string(kind->tabCaption) + "”选项卡"), std::string::npos);
        for (const RuleOption& option : kind->options) {
            const std::string usage = Usage(option);
            EXPECT_TRUE(HoldsWord(help.out, usage)) << usage << " not in --help";
            EXPECT_TRUE(HoldsWord(man, usage)) << usage << " not in the man page";
            if (option.choosesRule) {
                EXPECT_TRUE(choosers.insert(option.name).second) << option.name;
            }
        }
    }
}

TEST(CliDocs, ManPageRulesNameOnlyOptionsOfTheRules)
{
    const std::string roff = testutil::ReadFile(TQ_CLI_MAN);
    const auto from = roff.find("\n.SH 规则\n");
    const auto to = roff.find("\n.SH 选项\n");
    ASSERT_NE(from, std::string::npos);
    ASSERT_NE(to, std::string::npos);
    std::set<std::string> known;
    for (const RuleKindInfo* kind : RuleKinds())
        for (const RuleOption& option : kind->options)
            known.emplace(option.name);

    const std::string section = PlainText(roff.substr(from, to - from));
    const std::regex optionName("--[a-z0-9][a-z0-9-]*");
    int named = 0;
    for (auto it = std::sregex_iterator(section.begin(), section.end(), optionName); it != std::sregex_iterator();
         ++it, ++named)
        EXPECT_TRUE(known.count(it->str())) << it->str() << " is documented but not parsed";
    EXPECT_GT(named, 0);
}

}  // namespace

// Presets: chains written to presets.ini and read back, and a damaged file set aside.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "TestUtil.h"
#include "rules/Presets.h"

namespace {

RuleChain RichChain()
{
    ReplaceOptions replace;
    // Reading this text back unchanged shows that the writer quotes and escapes it so the spaces
    // at both ends and the control characters survive.
    replace.find = " \"a\\b\"\t\n ";  // spaces at both ends, quotes, backslash, tab, newline
    replace.replacement = "$1_";
    replace.regex = true;
    replace.searchExtensions = true;
    CaseOptions title;
    title.nameMode = CaseMode::Title;
    title.extMode = CaseMode::AllLower;
    NumberingOptions number;
    number.namePrefix = "中文 ";
    // A negative start checks that signed numbers survive the round trip.
    number.start = -5;
    number.nameDigits = 3;
    number.extDigitsEmpty = false;
    InsertOptions insert;
    insert.nameMode = InsertMode::End;
    insert.nameText = "x";
    TagNamingOptions tags;
    tags.pattern = "#4 - #2";
    tags.codePage = CodePage::ShiftJis;
    // The offset is -(2 * 1440 + 90) = -2970, a negative value that must come back exactly.
    const DateNamingOptions dates{"#Y#M#D_#h#m#s_#c", DateSource::Capture, -(2 * 1440 + 90)};
    ChineseScriptOptions chinese;
    chinese.conversion = ChineseConversion::S2TWP;
    chinese.changeExtension = true;
    PinyinOptions pinyin;
    pinyin.style = {PinyinTones::Initials, "_", PinyinCapitals::Word};
    WidthOptions width;
    width.style = {WidthDirection::ToFull, false, true};
    width.changeName = false;
    RuleChain chain;
    chain.autoNumberConflicts = true;
    // Each step is a rule with an optional enabled flag, and the title and pinyin steps are
    // switched off so the flag is saved too.
    chain.steps = {{Rule{replace}}, {Rule{title}, false}, {Rule{number}}, {Rule{insert}}, {Rule{tags}},
                   {Rule{dates}}, {Rule{RemoveCharsOptions{2, 3, true}}}, {Rule{SpacesOptions{true, false}}},
                   {Rule{WindowsSafeOptions{"-"}}},
                   {Rule{chinese}}, {Rule{pinyin}, false}, {Rule{width}}, {Rule{NameCodePageOptions{CodePage::Big5}}}};
    return chain;
}

TEST(Presets, RoundTripKeepsEveryOption)
{
    const std::vector<Preset> presets{{"车载音乐", RichChain()}, {"empty", RuleChain{}}};
    // PresetsText writes every preset, and ReadPresetsText gives back an empty optional on any
    // damage, so a failed assert prints the text that was refused.
    const std::string text = PresetsText(presets);
    const auto back = ReadPresetsText(text);
    ASSERT_TRUE(back.has_value()) << text;
    ASSERT_EQ(back->size(), 2U);
    EXPECT_EQ((*back)[0].name, "车载音乐");
    EXPECT_EQ((*back)[0].chain.steps, presets[0].chain.steps);
    EXPECT_TRUE((*back)[0].chain.autoNumberConflicts);
    EXPECT_TRUE((*back)[1].chain.steps.empty());
    // Writing the presets read back gives the same text byte for byte, so a second round trip
    // changes nothing.
    EXPECT_EQ(PresetsText(*back), text);
}

TEST(Presets, HandWrittenKeysAndDefaults)
{
    // A line starting with ';' is skipped, spaces around a key and its value are trimmed, and
    // blank lines separate sections.
    const auto read = ReadPresetsText("; mine\n[a]\n 1.rule = case \n1.name=lower\n\n[b]\n1.rule=spaces\n");
    ASSERT_TRUE(read.has_value());
    ASSERT_EQ(read->size(), 2U);
    const auto& lower = std::get<CaseOptions>((*read)[0].chain.steps.at(0).rule);
    EXPECT_EQ(lower.nameMode, CaseMode::AllLower);
    // An option missing from the text keeps the value of a default-built CaseOptions.
    EXPECT_EQ(lower.extMode, CaseOptions{}.extMode);
    // A step with no enabled key counts as enabled.
    EXPECT_TRUE((*read)[0].chain.steps[0].enabled);
}

TEST(Presets, DamagedTextIsRefused)
{
    // Each text is refused as a whole. "3x" has characters after the number, and "[a" has no
    // closing bracket.
    const char* const damaged[] = {
        "1.rule=case\n",                        // a key outside a section
        "[a]\njust words\n",                    // neither key nor section
        "[a]\n1.rule=shout\n",                  // no such rule
        "[a]\n1.rule=case\n1.name=loud\n",      // no such case
        "[a]\n1.rule=date\n1.source=camera\n",  // no such date source
        "[a]\n1.rule=case\n1.find=\"x\"\n",    // a key of another rule
        "[a]\n1.name=lower\n1.rule=case\n",     // options before the rule
        "[a]\n2.rule=case\n",                   // steps numbered with a gap
        "[a]\n1.rule=replace\n1.find=x\n",      // a text without its quotes
        "[a]\n1.rule=replace\n1.find=\"x\\q\"\n",  // an unknown escape
        "[a]\n1.rule=number\n1.digits=3x\n",
        "[a]\n[a]\n",                           // one name twice
        "[ a]\n",                               // spaces around the name
        "[a\n",
    };
    for (const char* text : damaged)
        EXPECT_FALSE(ReadPresetsText(text).has_value()) << text;
}

TEST(Presets, StoreSavesAtomicallyAndReloads)
{
    testutil::TempDir dir;
    PresetStore store(PresetsFilePath(dir.folder()));
    // With no file yet, Load gives no presets, and the later report shows a missing file is not
    // treated as damage.
    store.Load();
    EXPECT_TRUE(store.Names().empty());
    store.Put({"one", RichChain()});
    store.Put({"two", RuleChain{}});
    ASSERT_TRUE(store.Save());
    PresetStore again(store.path());
    again.Load();
    EXPECT_EQ(again.TakeDamageReport(), "");
    // The names are also in alphabetical order, so this check does not tell put order from sorted
    // order.
    EXPECT_EQ(again.Names(), (std::vector<std::string>{"one", "two"}));
    ASSERT_NE(again.Find("one"), nullptr);
    EXPECT_EQ(again.Find("one")->chain.steps, RichChain().steps);
    // Remove returns false when no preset has that name.
    EXPECT_TRUE(again.Remove("one"));
    EXPECT_FALSE(again.Remove("one"));
    ASSERT_TRUE(again.Save());
    PresetStore third(store.path());
    third.Load();
    // The saved file no longer holds the removed preset.
    EXPECT_EQ(third.Names(), std::vector<std::string>{"two"});
}

TEST(Presets, DamagedFileIsSetAsideOnceAndNeverOverwritten)
{
    testutil::TempDir dir;
    const std::string path = PresetsFilePath(dir.folder());
    // One line that is neither key nor section is enough to refuse the whole file.
    const std::string damaged = "[mine]\n1.rule=case\nthis line is not INI\n";
    testutil::WriteFile(path, damaged);

    PresetStore store(path);
    store.Load();
    EXPECT_TRUE(store.Names().empty());
    const std::string report = store.TakeDamageReport();
    // The report starts with a fixed message followed by the damaged file's path and the
    // ".damaged-" suffix, and rfind at 0 checks that prefix.
    EXPECT_EQ(report.rfind("预设文件已损坏，已另存为 " + path + ".damaged-", 0), 0U) << report;
    EXPECT_EQ(store.TakeDamageReport(), "") << "reported once";
    // The copy's path runs from the file's path to the end of the report.
    const std::string aside = report.substr(report.find(path));
    EXPECT_EQ(testutil::ReadFile(aside), damaged);
    // The damaged file is moved aside rather than copied, so the next Save starts from no file.
    EXPECT_FALSE(std::filesystem::exists(path));

    // The same damage again the same second: a second name, the first copy untouched.
    testutil::WriteFile(path, damaged + "more\n");
    PresetStore again(path);
    again.Load();
    const std::string second = again.TakeDamageReport();
    // A different report means a different name for the second copy.
    EXPECT_NE(second, report);
    EXPECT_EQ(testutil::ReadFile(aside), damaged);
    EXPECT_EQ(testutil::ReadFile(second.substr(second.find(path))), damaged + "more\n");

    // Saving afterwards writes a new presets.ini and leaves the copies alone.
    again.Put({"new", RuleChain{}});
    ASSERT_TRUE(again.Save());
    EXPECT_EQ(testutil::ReadFile(aside), damaged);
}

}  // namespace

// The INI file's profile semantics and the settings loaded from and saved to it.
#include <gtest/gtest.h>

#include "TestUtil.h"
#include "settings/IniFile.h"
#include "settings/SettingsFile.h"

namespace {

using testutil::ReadFile;
using testutil::TempDir;
using testutil::WriteFile;

// Section and key lookups ignore case ("one"/"KEY" find "[One]"/"Key") and values come back with
// surrounding spaces trimmed; a missing key or section yields the caller's default.
TEST(IniFile, ReadsWithDefaultsAndWritesInPlaceKeepingEverythingElse)
{
    TempDir dir;
    const auto path = dir.file("t.ini");
    WriteFile(path,
              "; top comment\n"
              "[One]\n"
              "  Key = value with spaces  \n"
              "; inside comment\n"
              "other=1\n"
              "\n"
              "[Two]\n"
              "k=v\n");
    IniFile ini;
    ASSERT_TRUE(ini.Load(path));
    EXPECT_EQ(ini.Get("one", "KEY", "d"), "value with spaces");
    EXPECT_EQ(ini.Get("One", "missing", "d"), "d");
    EXPECT_EQ(ini.Get("Three", "k", "d"), "d");

    ini.Set("One", "key", "new");     // replaced in place
    ini.Set("One", "added", "2");     // appended after the section's last line
    ini.Set("Three", "k", "3");       // a new section at the end
    ASSERT_TRUE(ini.Save(path));
    // The rewritten key loses its indentation and the spaces around "=", comments and the blank
    // line survive, and "added=2" lands after "other=1" but before the blank line that closes
    // [One].
    EXPECT_EQ(ReadFile(path),
              "; top comment\n"
              "[One]\n"
              "key=new\n"
              "; inside comment\n"
              "other=1\n"
              "added=2\n"
              "\n"
              "[Two]\n"
              "k=v\n"
              "[Three]\n"
              "k=3\n");
}

// A line added to a file whose lines end in CRLF gets CRLF too, so the file does not end up with
// mixed line ends.
TEST(IniFile, KeepsCrLfLineEndsOfAnExistingFile)
{
    TempDir dir;
    const auto path = dir.file("t.ini");
    WriteFile(path, "[A]\r\nx=1\r\n");
    IniFile ini;
    ini.Load(path);
    ini.Set("A", "y", "2");
    ini.Save(path);
    EXPECT_EQ(ReadFile(path), "[A]\r\nx=1\r\ny=2\r\n");
}

// A trailing separator on the folder is not doubled, so "/opt/tq/" and "/opt/tq" give the same
// path and the root "/" gives "/config.ini".
TEST(SettingsFile, ConfigPathHasOneSeparator)
{
    EXPECT_EQ(ConfigFilePath("/opt/tq/"), "/opt/tq/config.ini");
    EXPECT_EQ(ConfigFilePath("/opt/tq"), "/opt/tq/config.ini");
    EXPECT_EQ(ConfigFilePath("/"), "/config.ini");
}

// A missing file is not an error: loading leaves exactly what ResetSettings gives, and saving then
// creates the file from scratch.
TEST(SettingsFile, MissingFileGivesDefaultsAndSavingWritesTheDefaultFile)
{
    TempDir dir;
    Settings s;
    LoadSettings(s, dir.file("config.ini"));
    Settings expected;
    ResetSettings(expected);
    EXPECT_EQ(s, expected);
    EXPECT_EQ(s.previewCount, 10);
    EXPECT_EQ(s.backColour, 8429696);
    EXPECT_EQ(s.textColour, 8388608);
    EXPECT_EQ(s.fontName, "宋体");
    ASSERT_TRUE(SaveSettings(s, dir.file("config.ini")));
    // Sections come in a fixed order with no blank lines between them, and flags are written as 开
    // or 关 rather than as numbers.
    EXPECT_EQ(ReadFile(dir.file("config.ini")),
              "[预览选项]\n自动预览=关\n全部预览=关\n预览数量=10\n"
              "[颜色]\n背景颜色=8429696\n字体颜色=8388608\n"
              "[字体]\n字体名称=宋体\n字体大小=10\n字体样式=常规\n"
              "[MP3标签]\n传统编码=自动\n"
              "[更名]\n顺序更名=关\n未预览时确认=开\n"
              "[添加文件]\n包含子文件夹=关\n");
}

// Every code page must survive a save and load under its CodePageName text, and ResetSettings must
// put any page back to Auto.
TEST(SettingsFile, TagCodePageIsSavedAsItsItemTextAndUnknownTextsReadAsAuto)
{
    for (CodePage page : kCodePages) {
        TempDir dir;
        Settings s;
        ResetSettings(s);
        s.tagCodePage = page;
        ASSERT_TRUE(SaveSettings(s, dir.file("config.ini")));
        EXPECT_NE(ReadFile(dir.file("config.ini")).find("[MP3标签]\n传统编码=" + std::string(CodePageName(page)) + "\n"),
                  std::string::npos);
        Settings loaded;
        LoadSettings(loaded, dir.file("config.ini"));
        EXPECT_EQ(loaded, s) << CodePageName(page);
        ResetSettings(loaded);
        EXPECT_EQ(loaded.tagCodePage, CodePage::Auto);
    }
    // Each of these texts matches no name exactly, the empty one included, so the Gbk set
    // beforehand is replaced by Auto rather than left as it was.
    for (const char* value : {"big5", "UTF-8", "", "GBK2", "Windows-1250"}) {
        TempDir dir;
        WriteFile(dir.file("config.ini"), std::string("[MP3标签]\n传统编码=") + value + "\n");
        Settings s;
        s.tagCodePage = CodePage::Gbk;
        LoadSettings(s, dir.file("config.ini"));
        EXPECT_EQ(s.tagCodePage, CodePage::Auto) << value;
    }
    TempDir dir;
    WriteFile(dir.file("config.ini"), "[MP3标签]\n传统编码=Shift_JIS\n");
    Settings s;
    LoadSettings(s, dir.file("config.ini"));
    EXPECT_EQ(s.tagCodePage, CodePage::ShiftJis);
}

// Only 开 turns a flag on, so "on" reads as 0. Numbers keep their leading integer part: "12.9"
// gives 12, "-3.5" gives -3, "12px" gives 12, "abc" gives 0, and an overflowing value is clamped
// to 2147483647.
TEST(SettingsFile, LoadsEachValueAsReadersExpect)
{
    struct Case {
        const char* line;  // under its section
        const char* section;
        void (*check)(const Settings&);
    };
    const Case cases[] = {
        {"自动预览=开", "预览选项", [](const Settings& s) { EXPECT_EQ(s.autoPreview, 1); }},
        {"自动预览=on", "预览选项", [](const Settings& s) { EXPECT_EQ(s.autoPreview, 0); }},
        {"全部预览=开", "预览选项", [](const Settings& s) { EXPECT_EQ(s.previewAll, 1); }},
        {"预览数量=12.9", "预览选项", [](const Settings& s) { EXPECT_EQ(s.previewCount, 12); }},
        {"预览数量=-3.5", "预览选项", [](const Settings& s) { EXPECT_EQ(s.previewCount, -3); }},
        {"预览数量=12px", "预览选项", [](const Settings& s) { EXPECT_EQ(s.previewCount, 12); }},
        {"预览数量=abc", "预览选项", [](const Settings& s) { EXPECT_EQ(s.previewCount, 0); }},
        {"背景颜色=99999999999", "颜色", [](const Settings& s) { EXPECT_EQ(s.backColour, 2147483647); }},
        {"字体样式=粗斜体", "字体", [](const Settings& s) { EXPECT_EQ(s.bold + s.italic, 2); }},
        {"字体样式=加粗", "字体", [](const Settings& s) { EXPECT_TRUE(s.bold == 1 && s.italic == 0); }},
        {"字体样式=倾斜", "字体", [](const Settings& s) { EXPECT_TRUE(s.bold == 0 && s.italic == 1); }},
        {"字体名称=\xff\xfe bad", "字体", [](const Settings& s) { EXPECT_EQ(s.fontName, "\xff\xfe bad"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        TempDir dir;
        // Each file holds only its case's section and line, so a check sees one value read over
        // the defaults.
        WriteFile(dir.file("config.ini"), std::string("[") + c.section + "]\n" + c.line + "\n");
        Settings s;
        LoadSettings(s, dir.file("config.ini"));
        c.check(s);
    }
}

TEST(SettingsFile, FileWithOnlyColoursTakesDefaultsForTheRest)
{
    TempDir dir;
    WriteFile(dir.file("config.ini"), "[颜色]\n背景颜色=1\n字体颜色=2\n");
    Settings s;
    LoadSettings(s, dir.file("config.ini"));
    EXPECT_EQ(s.backColour, 1);
    EXPECT_EQ(s.textColour, 2);
    EXPECT_EQ(s.previewCount, 10);
    EXPECT_EQ(s.fontSize, 10);
    EXPECT_EQ(s.fontName, "宋体");
}

// Each of the four words maps back to itself, but 加粗 is only an alternative spelling on reading:
// it sets bold and is written back as 粗体.
TEST(SettingsFile, StyleWordsRoundTrip)
{
    Settings s;
    for (const char* word : {"常规", "粗体", "斜体", "粗斜体"}) {
        ReadFontStyleWord(s, word);
        EXPECT_EQ(FontStyleWord(s), word);
    }
    ReadFontStyleWord(s, "加粗");
    EXPECT_EQ(FontStyleWord(s), "粗体");
}

// The 70000 generated bytes are run through every byte value, and the value of 100000 nines must
// clamp rather than overflow. The saved file must load back equal, so the clamped count is written
// out in a form that reads back unchanged.
TEST(SettingsFile, GarbageAndHugeLinesLoadWithoutCrashing)
{
    TempDir dir;
    std::string garbage;
    for (int i = 0; i < 70000; ++i)
        garbage.push_back(static_cast<char>((i * 131) % 256));
    garbage += "\n[预览选项]\n预览数量=" + std::string(100000, '9') + "\n";
    WriteFile(dir.file("config.ini"), garbage);
    Settings s;
    LoadSettings(s, dir.file("config.ini"));
    EXPECT_EQ(s.previewCount, 2147483647);
    EXPECT_EQ(s.fontName, "宋体");
    EXPECT_TRUE(SaveSettings(s, dir.file("config.ini")));
    Settings again;
    LoadSettings(again, dir.file("config.ini"));
    EXPECT_EQ(again, s);
}

// The question before renaming names not shown: on unless the file says 关; written after
// the keys that were there before it.
TEST(SettingsFile, ConfirmUnpreviewedReadsOnUnlessTurnedOff)
{
    // An absent file, or a [更名] section without the key, gives 1; once the key is present only 开
    // gives 1, so "off" gives 0 like 关.
    const std::vector<std::pair<std::string, int>> cases{
        {"", 1}, {"[更名]\n顺序更名=开\n", 1}, {"[更名]\n未预览时确认=关\n", 0},
        {"[更名]\n未预览时确认=开\n", 1}, {"[更名]\n未预览时确认=off\n", 0}};
    for (const auto& [text, expected] : cases) {
        TempDir dir;
        if (!text.empty())
            WriteFile(dir.file("config.ini"), text);
        Settings s;
        LoadSettings(s, dir.file("config.ini"));
        EXPECT_EQ(s.confirmUnpreviewed, expected) << text;
    }
    TempDir dir;
    // The unknown [窗口] section must survive the save untouched, and the new key has to go into the
    // existing [更名] section rather than into a second copy of it at the end.
    WriteFile(dir.file("config.ini"), "[更名]\n顺序更名=开\n[窗口]\n宽度=800\n");
    Settings s;
    LoadSettings(s, dir.file("config.ini"));
    s.confirmUnpreviewed = 0;
    ASSERT_TRUE(SaveSettings(s, dir.file("config.ini")));
    const std::string text = ReadFile(dir.file("config.ini"));
    EXPECT_NE(text.find("[更名]\n顺序更名=开\n未预览时确认=关\n[窗口]"), std::string::npos) << text;
}

// The rule panel's values come back as they were written, spaces and quotes included, in a
// section after every other; a control the file does not name is left out.
TEST(SettingsFile, RuleMemoryRoundTripsAfterTheOtherSections)
{
    TempDir dir;
    Settings s;
    ResetSettings(s);
    WindowLayout layout;
    layout.hasGeometry = true;
    layout.width = 700;
    layout.height = 500;
    RuleMemory rules;
    rules.tab = 2;
    rules.values = {{"文件名前缀编辑框", " 照片 "}, {"插入文字编辑框", "\"引号\""}, {"空编辑框", ""},
                    {"仅文件名单选框", "开"}, {"起始数字编辑框", "3"}};
    // Passing the layout and the rule memory to the same save writes the window and rule sections
    // together with the settings.
    ASSERT_TRUE(SaveSettings(s, dir.file("config.ini"), &layout, SystemFileOps(), &rules));
    const std::string text = ReadFile(dir.file("config.ini"));
    EXPECT_LT(text.find("[窗口]"), text.find("[规则]")) << text;
    // A value with leading or trailing spaces is written inside quotes so that loading can give
    // the spaces back.
    EXPECT_NE(text.find("[规则]\n当前页=2\n文件名前缀编辑框=\" 照片 \"\n"), std::string::npos) << text;

    std::vector<std::string> names;
    for (const auto& [name, value] : rules.values)
        names.push_back(name);
    // A name the file never held is asked for too; the result still equals rules, so that control
    // is simply absent from the values.
    names.push_back("没有写过的编辑框");
    EXPECT_EQ(LoadRuleMemory(dir.file("config.ini"), names), rules);
    // Settings and layout read as before.
    Settings loaded;
    LoadSettings(loaded, dir.file("config.ini"));
    EXPECT_EQ(loaded, s);
    EXPECT_EQ(LoadWindowLayout(dir.file("config.ini")).width, 700);

    TempDir none;
    // Without a file the rule memory is empty: tab and values both keep their defaults.
    EXPECT_EQ(LoadRuleMemory(none.file("config.ini"), names), RuleMemory{});
}

// SaveSettings returns false when the folder does not exist, without throwing.
TEST(SettingsFile, SavingIntoAMissingFolderFailsQuietly)
{
    TempDir dir;
    Settings s;
    ResetSettings(s);
    EXPECT_FALSE(SaveSettings(s, dir.file("no/such/config.ini")));
}

}  // namespace

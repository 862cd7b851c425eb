// The Chinese text rules on the command line: their options, a folder of names written in
// GBK and Big5 bytes renamed to UTF-8 and undone to the exact bytes, and the simplified/
// traditional conversion of tag texts.
#include <gtest/gtest.h>

#include <dirent.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "CliRunner.h"
#include "TestUtil.h"

using testutil::TempDir;
using testutil::WriteFile;

namespace {

// The names in the folder as raw bytes, as readdir gives them (std::filesystem would be
// free to convert them).
std::set<std::string> RawNames(const std::string& folder)
{
    std::set<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return names;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.insert(name);
    }
    closedir(dir);
    return names;
}

struct PreviewCase {
    const char* title;
    std::vector<std::string> options;
    std::string name;
    std::string expected;  // the preview's line: old name, tab, new name
};

TEST(CliChinese, RulesPreviewTheirNames)
{
    const PreviewCase cases[] = {
        {"simplified to traditional", {"--chinese", "s2t"}, "头发和发展.mp3", "头发和发展.mp3\t頭髮和發展.mp3\n"},
        {"Taiwan's words", {"--chinese", "s2twp"}, "软件.txt", "软件.txt\t軟體.txt\n"},
        {"extension too", {"--chinese", "t2s", "--scope", "all"}, "頭髮.發展", "頭髮.發展\t头发.发展\n"},
        {"pinyin, capitalised syllables", {"--pinyin", "plain", "--separator", "", "--capitalize", "syllable"},
         "周杰伦.mp3", "周杰伦.mp3\tZhouJieLun.mp3\n"},
        {"pinyin with tones", {"--pinyin", "tone"}, "周杰伦.mp3", "周杰伦.mp3\tzhōu jié lún.mp3\n"},
        {"pinyin initials", {"--pinyin", "initials", "--separator", ""}, "周杰伦.mp3", "周杰伦.mp3\tzjl.mp3\n"},
        {"half width", {"--width", "half"}, "ＡＢＣ１２３！（现场）.txt", "ＡＢＣ１２３！（现场）.txt\tABC123!（现场）.txt\n"},
        {"half width with punctuation", {"--width", "half", "--cjk-punct"}, "（现场）.txt", "（现场）.txt\t(现场).txt\n"},
        {"full width", {"--width", "full"}, "AB 1.txt", "AB 1.txt\tＡＢ　１.txt\n"},
        {"a chain: repair, then traditional to simplified", {"--name-codepage", "big5", "--chinese", "t2s"},
         "\xC0\x59\xBE\x76.txt", "\xC0\x59\xBE\x76.txt\t头发.txt\n"},
    };
    for (const PreviewCase& c : cases) {
        SCOPED_TRACE(c.title);
        TempDir work, state;
        WriteFile(work.file(c.name), "x");
        std::vector<std::string> args{"preview"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(work.path().string());
        const CliRun run = RunCli(args, work.path().string(), state.path().string());
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, c.expected);
    }
}

TEST(CliChinese, UsageFaults)
{
    const struct {
        std::vector<std::string> args;
        std::string errHas;
    } cases[] = {
        {{"preview", "--chinese", "s2x", "."}, "--chinese 的值只能是"},
        {{"preview", "--pinyin", "tones", "."}, "--pinyin 的值只能是"},
        {{"preview", "--pinyin", "plain", "--capitalize", "all", "."}, "--capitalize 的值只能是"},
        {{"preview", "--width", "full", "--cjk-punct", "."}, "--cjk-punct 只能与 --width half"},
        {{"preview", "--name-codepage", "utf-16", "."}, "--name-codepage 的值只能是"},
        {{"preview", "--chinese", "s2t", "--separator", "_", "."}, "--separator 只能与 --pinyin 一起使用"},
        {{"tags", "convert", "a.mp3"}, "tags convert 需要 --chinese"},
    };
    for (const auto& c : cases) {
        TempDir work, state;
        const CliRun run = RunCli(c.args, work.path().string(), state.path().string());
        EXPECT_EQ(run.status, 2) << c.errHas;
        EXPECT_NE(run.err.find(c.errHas), std::string::npos) << run.err;
    }
}

// A zip made on Windows leaves names in the local code page: renamed to UTF-8, then undone
// to the very bytes they had. A UTF-8 name beside them is not touched.
TEST(CliChinese, CodePageNamesRenameAndUndoToTheExactBytes)
{
    TempDir work, state;
    const std::string d = work.path().string();
    const std::string s = state.path().string();
    const std::string gbk = "\xD6\xDC\xBD\xDC\xC2\xD7 - \xC6\xDF\xC0\xEF\xCF\xE3.mp3";  // 周杰伦 - 七里香
    const std::string big5 = "\xA7\x41\xA6\x6E\xA5\x40\xAC\xC9.txt";  // 你好世界
    const std::string utf8 = "已是UTF-8.txt";
    for (const std::string& name : {gbk, big5, utf8})
        WriteFile(d + "/" + name, name);
    ASSERT_EQ(RawNames(d), (std::set<std::string>{gbk, big5, utf8}));

    const CliRun rename = RunCli({"rename", "--name-codepage", "auto", d}, d, s);
    ASSERT_EQ(rename.status, 0) << rename.out << rename.err;
    EXPECT_EQ(RawNames(d), (std::set<std::string>{"周杰伦 - 七里香.mp3", "你好世界.txt", utf8}));
    EXPECT_EQ(testutil::ReadFile(d + "/周杰伦 - 七里香.mp3"), gbk) << "the file's content moved with its name";

    const CliRun undo = RunCli({"undo"}, d, s);
    ASSERT_EQ(undo.status, 0) << undo.out << undo.err;
    EXPECT_EQ(RawNames(d), (std::set<std::string>{gbk, big5, utf8}));
    EXPECT_EQ(testutil::ReadFile(d + "/" + big5), big5);
}

// Tag texts converted field by field: the changed fields are written, the others keep their
// text, and a second conversion finds nothing to do and leaves the file's bytes alone.
TEST(CliChinese, TagsConvertWritesOnlyTheChangedFields)
{
    TempDir work, state;
    const std::string d = work.path().string();
    const std::string s = state.path().string();
    const std::string file = d + "/song.mp3";
    std::filesystem::copy_file(std::string(TQ_TEST_DATA) + "/base.mp3", file);
    const CliRun set = RunCli({"tags", "set", file, "--v2", "--title", "頭髮亂了", "--artist", "Jay Chou",
                               "--album", "發展", "--year", "2004"},
                              d, s);
    ASSERT_EQ(set.status, 0) << set.err;

    const CliRun convert = RunCli({"tags", "convert", "--chinese", "t2s", file}, d, s);
    ASSERT_EQ(convert.status, 0) << convert.err;
    EXPECT_EQ(convert.out, "已转换 2 个字段：" + file +
                               "\n  ID3v2 标题\t頭髮亂了 → 头发乱了\n  ID3v2 专辑\t發展 → 发展\n");

    const CliRun show = RunCli({"tags", "show", "--json", file}, d, s);
    EXPECT_NE(show.out.find("\"title\":\"头发乱了\",\"artist\":\"Jay Chou\",\"album\":\"发展\",\"year\":\"2004\""),
              std::string::npos)
        << show.out;

    const std::string before = testutil::ReadFile(file);
    const CliRun again = RunCli({"tags", "convert", "--chinese", "t2s", file}, d, s);
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.out, "无需转换：" + file + "\n");
    EXPECT_EQ(testutil::ReadFile(file), before);
}

}  // namespace

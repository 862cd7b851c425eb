// The three readers of a file's tags — the MP3 tab's cache, the command line's
// "tags show" and the tag editor — go through the same tag file and must show the same
// fields for every fixture written by another program.
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <filesystem>
#include <optional>
#include <stdexcept>

#include "cli/CliRunner.h"
#include "gui/GuiTestUtil.h"
#include "main/TagEditorUi.h"
#include "tags/GenreTable.h"
#include "tags/TagCache.h"
#include "text/Numbers.h"

using guitest::WindowTest;

namespace {

QString Q(const std::string& utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

template <typename T>
T& Find(QDialog& dialog, const char* name)
{
    auto* control = dialog.findChild<T*>(QString::fromUtf8(name));
    if (!control)
        throw std::runtime_error(std::string("no control named ") + name);
    return *control;
}

// A field as each front end names it: the command line's key, the editor's box.
struct Field {
    const char* key;
    const char* label;  // the field's name in the text of "tags show"
    std::string TagRecord::* member;
    const char* v1Box;  // nullptr: ID3v1 has no such field
    const char* v2Box;
};
const Field kFields[] = {
    {"title", "标题", &TagRecord::title, "歌曲名1编辑框", "歌曲名2编辑框"},
    {"artist", "艺术家", &TagRecord::artist, "艺术家1编辑框", "艺术家2编辑框"},
    {"album", "专辑", &TagRecord::album, "专辑1编辑框", "专辑2编辑框"},
    {"year", "年代", &TagRecord::year, "年代1编辑框", "年代2编辑框"},
    {"track", "音轨", &TagRecord::track, "音轨1编辑框", "音轨2编辑框"},
    {"comment", "注释", &TagRecord::comment, "注释1编辑框", "注释2编辑框"},
    {"genre", "流派", &TagRecord::genre, "流派1组合框", "流派2组合框"},
    {"copyright", "版权", &TagRecord::copyright, nullptr, "版权编辑框"},
    {"composer", "作曲家", &TagRecord::composer, nullptr, "作曲家编辑框"},
    {"originalArtist", "原创者", &TagRecord::originalArtist, nullptr, "原创者编辑框"},
    {"url", "URL", &TagRecord::url, nullptr, "URL编辑框"},
    {"encodedBy", "编码者", &TagRecord::encodedBy, nullptr, "编码者编辑框"},
};

// The ID3v1 genre byte as a name, the way the editor's selector and the command line
// show it: nothing for 255 ("no genre").
std::string V1GenreShown(const std::string& number)
{
    const int n = number.empty() ? 255 : ParseDecimal(number);
    return n == 255 ? std::string() : GenreName(n);
}

// What "tags show" prints for one tag, built from a record the cache gave.
std::string ShowText(const char* kind, const std::optional<TagRecord>& tag, bool v1)
{
    if (!tag)
        return std::string(kind) + "：无\n";
    std::string text = std::string(kind) + "：\n";
    for (const Field& field : kFields) {
        if (v1 && !field.v1Box)
            continue;
        const std::string value =
            v1 && field.member == &TagRecord::genre ? V1GenreShown(tag->genre) : (*tag).*field.member;
        text += std::string("  ") + field.label + "\t" + value + "\n";
    }
    return text;
}

QString BoxText(QDialog& d, const char* name)
{
    if (auto* line = d.findChild<QLineEdit*>(QString::fromUtf8(name)))
        return line->text();
    if (auto* memo = d.findChild<QPlainTextEdit*>(QString::fromUtf8(name)))
        return memo->toPlainText();
    return Find<QComboBox>(d, name).currentText();
}

class TagFrontEndsTest : public WindowTest {};

TEST_F(TagFrontEndsTest, CacheCommandLineAndEditorShowTheSameFields)
{
    struct Case {
        const char* fixture;
        bool v1, v2;
    };
    const Case cases[] = {
        {"id3v2_tool.mp3", true, true},         {"kid3_v1_gbk.mp3", true, false},
        {"mutagen_v24_utf16.mp3", false, true}, {"mid3v2_v24_utf8.mp3", false, true},
        {"eyed3_v24.mp3", false, true},         {"ffmpeg_v23.mp3", false, true},
    };
    testutil::TempDir music, cliState;
    TagCache cache;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        const std::string path = music.file(c.fixture);
        std::filesystem::copy_file(std::string(TQ_TEST_DATA) + "/" + c.fixture, path);

        // The cache gives the preferred kind when the file has it.
        std::optional<TagRecord> v1, v2;
        TagRecord record;
        if (c.v1) {
            ASSERT_EQ(cache.Read(path, true, record), TagCache::Result::Found);
            v1 = record;
        }
        if (c.v2) {
            ASSERT_EQ(cache.Read(path, false, record), TagCache::Result::Found);
            v2 = record;
        }

        const CliRun show = RunCli({"tags", "show", path}, {}, cliState.path().string());
        EXPECT_EQ(show.status, 0) << show.err;
        EXPECT_EQ(show.out, path + "\n" + ShowText("ID3v1", v1, true) + ShowText("ID3v2", v2, false));

        AddRows({c.fixture}, music.folder());
        bool ran = false;
        prompts.modalScripts.push_back([&](QDialog& d) {
            ran = true;
            EXPECT_EQ(Find<QCheckBox>(d, "ID3v1选择框").isChecked(), c.v1);
            EXPECT_EQ(Find<QCheckBox>(d, "ID3v2选择框").isChecked(), c.v2);
            for (const Field& field : kFields) {
                if (v1 && field.v1Box) {
                    const std::string expected =
                        field.member == &TagRecord::genre ? V1GenreShown(v1->genre) : (*v1).*field.member;
                    EXPECT_EQ(BoxText(d, field.v1Box), Q(expected)) << field.v1Box;
                }
                if (v2) {
                    EXPECT_EQ(BoxText(d, field.v2Box), Q((*v2).*field.member)) << field.v2Box;
                }
            }
            return static_cast<int>(QDialog::Rejected);
        });
        OpenTagEditorForRow(*window, files().count() - 1);
        EXPECT_TRUE(ran) << "the editor did not open";
    }
}

}  // namespace

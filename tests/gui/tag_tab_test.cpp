// The MP3 tab driven by control names: field buttons, schemes, echo, the 50-byte limit,
// tag priority, the state marks and renaming a folder of tagged files.
#include <QSignalSpy>
#include <QTest>
#include <fcntl.h>
#include <sys/stat.h>

#include "main/ListController.h"
#include "gui/GuiTestUtil.h"
#include "tags/Id3v1Writer.h"
#include "tags/Id3v2Writer.h"

using guitest::WindowTest;
using testutil::Exists;
using testutil::TempDir;
using testutil::WriteFile;

namespace {

// Each test starts with auto preview on and tab 4 selected, the page that holds the pattern box
// and the field buttons, so a test can read the new-name column right after it changes the
// pattern.
class TagTabTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // With auto preview on, every edit of the pattern box refreshes column 1 at once; no test
        // here starts a preview by hand.
        state->settings.autoPreview = 1;
        ui().选择夹->setCurrentIndex(4);
    }
    // An MP3-like file: some audio bytes and, if asked, the two tags.
    void MakeSong(const std::string& name, const TagRecord* v2, const TagRecord* v1)
    {
        const auto path = data.file(name);
        WriteFile(path, std::string(2000, '\x55'));
        if (v2) {
            // An ASSERT in this void helper returns only from MakeSong, and the calling test goes
            // on, already marked failed.
            ASSERT_TRUE(WriteId3v2Tag(path, *v2));
        }
        if (v1) {
            ASSERT_TRUE(WriteId3v1Tag(path, *v1));
        }
    }
    QLineEdit* Pattern() { return ui().MP3命名规则编辑框; }
    TempDir data;
};

// Year and track are the same in every record, so only artist, title, album and genre tell the
// songs apart. The genre is stored as given: a v1 record carries a number such as "17".
TagRecord Record(std::string artist, std::string title, std::string album, std::string genre)
{
    TagRecord r;
    r.artist = std::move(artist);
    r.title = std::move(title);
    r.album = std::move(album);
    r.genre = std::move(genre);
    r.year = "1988";
    r.track = "7";
    return r;
}

TEST_F(TagTabTest, ButtonsSchemesAndEcho)
{
    auto& u = ui();
    u.艺术家超级按钮->click();
    u.歌曲名超级按钮->click();
    // Each button appends its code, joined by '-', and the reference box spells the pattern out in
    // field names: artist is #1, title is #2 and genre is #6.
    EXPECT_EQ(Pattern()->text(), QStringLiteral("#1-#2"));
    EXPECT_EQ(u.参照编辑框->text(), QString::fromUtf8("艺术家-歌曲名"));
    u.流派超级按钮->click();
    EXPECT_EQ(Pattern()->text(), QStringLiteral("#1-#2-#6"));

    // A predefined scheme replaces the whole pattern. The selector then drops to index -1 and
    // shows no scheme.
    u.预定义方案组合框->setCurrentIndex(2);
    EXPECT_EQ(Pattern()->text(), QStringLiteral("#1-#3-#5-#2"));
    EXPECT_EQ(u.参照编辑框->text(), QString::fromUtf8("艺术家-专辑-年代-歌曲名"));
    EXPECT_EQ(u.预定义方案组合框->currentIndex(), -1);

    // Codes are one digit: "#12" reads as #1 followed by a literal "2", which is echoed as "艺术家2".
    Pattern()->setText(QStringLiteral("#12"));
    EXPECT_EQ(u.参照编辑框->text(), QString::fromUtf8("艺术家2"));
    EXPECT_EQ(u.艺术家超级按钮->toolTip(), QString::fromUtf8("#1-艺术家"));
}

TEST_F(TagTabTest, PatternIsLimitedTo50BytesWithoutSplittingCharacters)
{
    // Fifty 'a' fill the box to its limit. Typing 'b' at the end replaces the last character
    // instead of dropping the key, which gives 49 'a' then 'b'.
    const QString fifty(50, QLatin1Char('a'));
    Pattern()->setText(fifty);
    QTest::keyClick(Pattern(), Qt::Key_B);
    EXPECT_EQ(Pattern()->text(), QString(49, QLatin1Char('a')) + QStringLiteral("b"));

    // Sixty characters ending in 'z' are cut to their first 49, and the last character is kept: 49
    // 'x' then 'z'.
    Pattern()->setText(QString(60, QLatin1Char('x')).replace(59, 1, QStringLiteral("z")));
    EXPECT_EQ(Pattern()->text(), QString(49, QLatin1Char('x')) + QStringLiteral("z"));

    // 19 Chinese characters are 57 bytes: whole characters up to 47 bytes, then the last,
    // so that the box holds at most 50 bytes and no character is split.
    Pattern()->setText(QString::fromUtf8("一二三四五六七八九十一二三四五六七八尾"));
    EXPECT_EQ(Pattern()->text(), QString::fromUtf8("一二三四五六七八九十一二三四五尾"));
}

TEST_F(TagTabTest, PriorityMarksAndRemovingUntaggedRows)
{
    // both.mp3 carries two tags with different values, so the new name shows which tag won. The
    // other three files cover v1 only, no tag at all and a file that is not an MP3.
    const TagRecord v2 = Record("Artist2", "Title2", "Album2", "Rock");
    const TagRecord v1 = Record("Artist1", "Title1", "Album1", "17");
    MakeSong("both.mp3", &v2, &v1);
    MakeSong("only1.MP3", nullptr, &v1);
    MakeSong("none.mp3", nullptr, nullptr);
    WriteFile(data.file("notes.txt"), "text");
    AddRows({"both.mp3", "only1.MP3", "none.mp3", "notes.txt"}, data.folder());

    Pattern()->setText(QStringLiteral("#1-#6"));
    // Under the default priority, both.mp3 takes its v2 values, and only1.MP3 falls back to its v1
    // tag. The new name gets a lower-case ".mp3" even though the listed name has ".MP3".
    EXPECT_EQ(Cell(0, 1), QStringLiteral("Artist2-Rock.mp3"));
    EXPECT_EQ(Cell(1, 1), QStringLiteral("Artist1-17.mp3"));
    // An untagged song gets no new name and the mark 无标签 in column 4. A tagged row has no mark.
    EXPECT_EQ(Cell(2, 1), QString());
    EXPECT_EQ(Cell(2, 4), QString::fromUtf8("无标签"));
    EXPECT_EQ(Cell(3, 4), QString::fromUtf8("非MP3文件"));
    EXPECT_EQ(Cell(0, 4), QString());

    // With V1 preferred, both.mp3 switches to its v1 artist and genre.
    ui().V1优先单选框->click();
    EXPECT_EQ(Cell(0, 1), QStringLiteral("Artist1-17.mp3"));

    // UpdateContextMenu refreshes the action's enabled state before the test reads it.
    window->list().UpdateContextMenu();
    EXPECT_TRUE(ui().删除无MP3标签项目动作->isEnabled());
    // The two rows without a tag go (4 → 2), and only1.MP3 moves up to row 1 with its listed name
    // unchanged.
    ui().删除无MP3标签项目动作->trigger();
    ASSERT_EQ(files().count(), 2);
    EXPECT_EQ(Cell(1, 0), QStringLiteral("only1.MP3"));
}

TEST_F(TagTabTest, RenamesAFolderOfTaggedFilesFromAPattern)
{
    const TagRecord a = Record("李白", "静夜思", "唐诗", "Folk");
    const TagRecord b = Record("AC/DC", "Back", "Black", "Rock");
    MakeSong("01.mp3", &a, nullptr);
    MakeSong("02.mp3", &b, nullptr);
    // The queued folder answers the folder prompt of toolbar button 0, which lists both songs.
    prompts.folders.push_back(QString::fromStdString(data.path().string()));
    guitest::ToolbarButton(*window, 0)->trigger();
    ASSERT_EQ(files().count(), 2);
    // Scheme 1 orders the fields artist-album-title, as the expected 李白-唐诗-静夜思.mp3 shows. Toolbar
    // button 5 then renames.
    ui().预定义方案组合框->setCurrentIndex(1);
    guitest::ToolbarButton(*window, 5)->trigger();
    EXPECT_TRUE(Exists(data.file("李白-唐诗-静夜思.mp3")));
    // A slash in a tag never moves a file into another folder: that row fails.
    EXPECT_TRUE(Exists(data.file("02.mp3")));
    EXPECT_EQ(Cell(1, 3), QString::fromUtf8("更名失败"));
    ASSERT_FALSE(prompts.messages.empty());
    EXPECT_EQ(prompts.messages.back().flags, 48);
}

TEST_F(TagTabTest, SecondPreviewUsesTheCacheButSeesChangedFiles)
{
    const TagRecord first = Record("One", "T", "L", "");
    MakeSong("s.mp3", &first, nullptr);
    AddRows({"s.mp3"}, data.folder());
    Pattern()->setText(QStringLiteral("#1"));
    EXPECT_EQ(Cell(0, 1), QStringLiteral("One.mp3"));
    const TagRecord second = Record("Two", "T", "L", "");
    // The tag is rewritten after the first preview has read "One".
    ASSERT_TRUE(WriteId3v2Tag(data.file("s.mp3"), second));
    // Typing "x" makes the pattern "#1x" and starts a second preview. It must show the new artist,
    // "Twox.mp3", and not the value read before.
    QTest::keyClick(Pattern(), Qt::Key_End);
    QTest::keyClicks(Pattern(), QStringLiteral("x"));
    EXPECT_EQ(Cell(0, 1), QStringLiteral("Twox.mp3"));
}

// Modern taggers write ID3v2.4 with the year in TDRC (a bare year or a full date): the
// year reaches both the names and the tag editor.
TEST_F(TagTabTest, YearOfV24TagsFromTdrc)
{
    for (const char* name : {"mid3v2_v24_utf8.mp3", "eyed3_v24.mp3", "mutagen_v24_utf16.mp3"})
        WriteFile(data.file(name), testutil::ReadFile(std::string(TQ_TEST_DATA) + "/" + name));
    AddRows({"mid3v2_v24_utf8.mp3", "eyed3_v24.mp3", "mutagen_v24_utf16.mp3"}, data.folder());
    Pattern()->setText(QStringLiteral("#5"));
    // The rows keep the order given to AddRows, so each year belongs to one fixture.
    EXPECT_EQ(Cell(0, 1), QStringLiteral("2003.mp3"));
    EXPECT_EQ(Cell(1, 1), QStringLiteral("2010.mp3"));
    EXPECT_EQ(Cell(2, 1), QStringLiteral("2004.mp3"));

    QString shown;
    prompts.modalScripts.push_back([&shown](QDialog& dialog) {
        shown = dialog.findChild<QLineEdit*>(QStringLiteral("年代2编辑框"))->text();
        return 0;
    });
    // Row 1 is eyed3_v24.mp3, whose name came out as 2010.mp3. The editor opened on it must show
    // the same year.
    guitest::ListView(*window)->selectionModel()->select(
        guitest::Model(*window).index(1, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ui().MP3标签信息动作->trigger();
    EXPECT_EQ(shown, QStringLiteral("2010"));
}

// An edit in the tag editor reaches the next preview even when the file keeps its size,
// inode and timestamp (a file system with coarse timestamps).
TEST_F(TagTabTest, TagEditorUpdateReachesTheNextPreview)
{
    const TagRecord v1 = Record("One", "T", "L", "17");
    MakeSong("s.mp3", nullptr, &v1);
    AddRows({"s.mp3"}, data.folder());
    Pattern()->setText(QStringLiteral("#1"));
    EXPECT_EQ(Cell(0, 1), QStringLiteral("One.mp3"));

    // The times are saved before the edit so they can be written back after it.
    struct stat before {};
    ASSERT_EQ(::stat(data.file("s.mp3").c_str(), &before), 0);
    prompts.modalScripts.push_back([](QDialog& dialog) {
        dialog.findChild<QLineEdit*>(QStringLiteral("艺术家1编辑框"))->setText(QStringLiteral("Two"));
        dialog.findChild<QPushButton*>(QStringLiteral("更新按钮"))->click();
        return 0;
    });
    guitest::ListView(*window)->selectionModel()->select(
        guitest::Model(*window).index(0, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ui().MP3标签信息动作->trigger();
    // Putting back the old access and modification times leaves a check by timestamp seeing no
    // change. The new name can only come from the editor's update reaching the cache.
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, data.file("s.mp3").c_str(), times, 0), 0);

    // The pattern becomes "#1x", so the expected name is the edited artist plus "x".
    QTest::keyClick(Pattern(), Qt::Key_End);
    QTest::keyClicks(Pattern(), QStringLiteral("x"));
    EXPECT_EQ(Cell(0, 1), QStringLiteral("Twox.mp3"));
}

}  // namespace

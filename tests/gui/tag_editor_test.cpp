// The tag editor window, driven by its control names on real MP3 files in a temporary
// folder: what it shows when it opens, the typing limits, the copies between the tags,
// and what 更新 writes, removes and says.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <csignal>
#include <functional>
#include <optional>
#include <stdexcept>
#include <sys/resource.h>

#include "main/ListController.h"
#include "gui/GuiTestUtil.h"
#include "platform/InputFile.h"
#include "tags/GenreTable.h"
#include "tags/Id3v1Reader.h"
#include "tags/Id3v1Writer.h"
#include "tags/Id3v2Frames.h"
#include "tags/Id3v2Reader.h"
#include "tags/Id3v2Writer.h"
#include "main/TagEditorUi.h"

using guitest::WindowTest;

namespace {

// Passes the size explicitly, so the whole byte string is converted, embedded NULs included.
QString Q(const std::string& utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string Repeat(const std::string& piece, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

// A few MPEG frame headers with varied bytes behind them: what the editor must never touch.
std::string Audio()
{
    std::string audio;
    for (int frame = 0; frame < 5; ++frame) {
        // The same four header bytes open every frame; the body bytes below differ by frame and
        // position, e.g. frame 1, i = 2 gives (31 + 14) & 0xFF = 45. Five frames of 417 bytes make
        // 2085 bytes.
        audio += "\xFF\xFB\x90\x64";
        for (int i = 0; i < 413; ++i)
            audio += static_cast<char>((frame * 31 + i * 7) & 0xFF);
    }
    return audio;
}

// Most significant byte first, e.g. 300 gives 00 00 01 2C.
std::string BigEndian32(std::uint32_t n)
{
    return {static_cast<char>(n >> 24), static_cast<char>((n >> 16) & 0xFF),
            static_cast<char>((n >> 8) & 0xFF), static_cast<char>(n & 0xFF)};
}

// An ID3v2.3 frame: four-character id, body size as a plain big-endian number (v2.3 frame sizes
// are not synchsafe), two zero flag bytes, then the body.
std::string Frame23(const std::string& id, const std::string& body)
{
    return id + BigEndian32(static_cast<std::uint32_t>(body.size())) + std::string("\0\0", 2) + body;
}

// An ID3v2.3 tag around the given frames, with 20 bytes of padding.
std::string Tag23(const std::string& frames)
{
    // The header's synchsafe size counts frames and padding but not the ten header bytes; version
    // 3.0 and no flags.
    const std::string body = frames + std::string(20, '\0');
    const auto size = EncodeSynchsafe(static_cast<std::uint32_t>(body.size()));
    return std::string("ID3\x03\x00\x00", 6) + std::string(size.begin(), size.end()) + body;
}

// The explicit length keeps the NULs inside the literal. The editor has no box for a picture, so
// finding these bytes after an update shows that frames it does not show survive.
const std::string kPicture = std::string("\0image/png\0\x03\0", 14) + "\x89PNG\r\n\x1a\n-cover-art-bytes-";

struct FileTags {
    std::optional<TagRecord> v1;
    std::optional<TagRecord> v2;
};

FileTags ReadBack(const std::string& path)
{
    FileTags tags;
    InputFile file;
    // A file that will not open gives neither tag.
    if (!file.open(path))
        return tags;
    TagRecord record;
    if (ReadId3v1(file, record))
        tags.v1 = record;
    // Reset between the reads, so a v2 field the reader leaves unset does not keep the value the
    // v1 read put there.
    record = TagRecord();
    if (ReadId3v2(file, record))
        tags.v2 = record;
    return tags;
}

// The file's bytes without its ID3v2 tag at the front and its ID3v1 block at the end.
std::string AudioOf(std::string bytes)
{
    // Strips the whole ID3v2 tag as its header measures it, then a trailing 128-byte block only
    // when it starts with "TAG"; any other bytes stay in the result.
    if (const auto header = ParseId3v2Header(std::string_view(bytes).substr(0, 10)))
        bytes.erase(0, static_cast<std::size_t>(Id3v2TagLength(*header)));
    if (bytes.size() >= 128 && bytes.compare(bytes.size() - 128, 3, "TAG") == 0)
        bytes.resize(bytes.size() - 128);
    return bytes;
}

template <typename T>
T& Find(QDialog& dialog, const char* name)
{
    auto* control = dialog.findChild<T*>(QString::fromUtf8(name));
    if (!control)
        throw std::runtime_error(std::string("no control named ") + name);
    return *control;
}
QLineEdit& Box(QDialog& d, const char* name) { return Find<QLineEdit>(d, name); }
QPlainTextEdit& Memo(QDialog& d, const char* name) { return Find<QPlainTextEdit>(d, name); }
QComboBox& Combo(QDialog& d, const char* name) { return Find<QComboBox>(d, name); }
QCheckBox& Tick(QDialog& d, const char* name) { return Find<QCheckBox>(d, name); }
QPushButton& Button(QDialog& d, const char* name) { return Find<QPushButton>(d, name); }

void Key(QWidget& target, int key, const QString& text = QString())
{
    // Press and release go through sendEvent, so the widget handles both before Key returns; with
    // Qt::Key_unknown the text alone decides what is inserted.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(&target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(&target, &release);
}

// Types at the cursor, one key per character, as the keyboard would.
void Type(QWidget& target, const QString& text)
{
    // One key per UTF-16 unit, so the widget's own input limits apply as they would to real
    // typing, which setText would bypass.
    for (const QChar c : text)
        Key(target, Qt::Key_unknown, QString(c));
}

void Retype(QLineEdit& box, const QString& text)
{
    // With everything selected, the first typed key replaces the old text.
    box.selectAll();
    Type(box, text);
}

class TagEditorTest : public WindowTest {
protected:
    // Writes the audio with the tags made by our writers; returns the file's path.
    std::string MakeMp3(const std::string& name, const std::optional<TagRecord>& v1,
                        const std::optional<TagRecord>& v2)
    {
        const std::string path = music.file(name);
        testutil::WriteFile(path, Audio());
        // EXPECT rather than ASSERT: gtest's ASSERT returns void and cannot be used in a function
        // that returns a string. The ID3v1 block is appended after the ID3v2 tag is written, so it
        // ends the file.
        if (v2) {
            EXPECT_TRUE(WriteId3v2Tag(path, *v2));
        }
        if (v1) {
            EXPECT_TRUE(WriteId3v1Tag(path, *v1));
        }
        return path;
    }

    int AddFile(const std::string& name)
    {
        // The new row is taken as the last one of the list.
        AddRows({name}, music.folder());
        return files().count() - 1;
    }

    // Opens the editor on a row and plays the user's part in it.
    void Edit(int row, const std::function<void(QDialog&)>& user)
    {
        bool ran = false;
        // Queued before opening; OpenTagEditorForRow shows the dialog modally, which runs this
        // script and closes it with Rejected. `ran` is captured by reference, so the script must
        // run inside this call.
        prompts.modalScripts.push_back([&](QDialog& dialog) {
            ran = true;
            user(dialog);
            return static_cast<int>(QDialog::Rejected);
        });
        OpenTagEditorForRow(*window, row);
        ASSERT_TRUE(ran) << "the editor did not open";
    }

    void ExpectMessages(const std::vector<std::pair<std::string, int>>& expected)
    {
        // The size is asserted first, so the indexing below stays in range; order and caption are
        // checked for each message.
        ASSERT_EQ(prompts.messages.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(prompts.messages[i].text, Q(expected[i].first)) << i;
            EXPECT_EQ(prompts.messages[i].flags, expected[i].second) << i;
            EXPECT_EQ(prompts.messages[i].caption, QStringLiteral("Tavrel-Quillon V2.0")) << i;
        }
    }

    // Artist is fixed and the genre is given as the stored number as text, e.g. "9" or "255".
    static TagRecord V1(std::string title, std::string genre)
    {
        TagRecord tag;
        tag.title = std::move(title);
        tag.artist = "Old Artist";
        tag.genre = std::move(genre);
        return tag;
    }

    testutil::TempDir music;
};

constexpr int kNone = 0;
constexpr int kError = 16;
constexpr int kWarning = 48;

// The text boxes of each group, which the group's state switches together.
const std::vector<const char*> kV1Boxes = {"歌曲名1编辑框", "艺术家1编辑框", "专辑1编辑框",
                                           "年代1编辑框", "音轨1编辑框"};
const std::vector<const char*> kV2Boxes = {"歌曲名2编辑框", "艺术家2编辑框", "专辑2编辑框",
                                           "年代2编辑框", "音轨2编辑框", "版权编辑框",
                                           "作曲家编辑框", "原创者编辑框", "URL编辑框",
                                           "编码者编辑框"};

void ExpectGroup(QDialog& d, int tag, bool enabled)
{
    // Enabled boxes are white and disabled ones grey. Any `tag` other than 1 checks the ID3v2
    // group.
    const QColor back = enabled ? QColor(0xFF, 0xFF, 0xFF) : QColor(0xC0, 0xC0, 0xC0);
    std::vector<QWidget*> boxes;
    for (const char* name : tag == 1 ? kV1Boxes : kV2Boxes)
        boxes.push_back(&Box(d, name));
    boxes.push_back(&Memo(d, tag == 1 ? "注释1编辑框" : "注释2编辑框"));
    for (QWidget* box : boxes) {
        EXPECT_EQ(box->isEnabled(), enabled) << box->objectName().toStdString();
        EXPECT_EQ(box->palette().color(QPalette::Base), back) << box->objectName().toStdString();
    }
    EXPECT_EQ(Combo(d, tag == 1 ? "流派1组合框" : "流派2组合框").isEnabled(), enabled);
    // Each group's own copy button follows that group's state.
    EXPECT_EQ(Button(d, tag == 1 ? "v1复制到v2按钮" : "v2复制到v1按钮").isEnabled(), enabled);
}

TEST_F(TagEditorTest, EditingOneTagOfTwoUpdatesBothAndKeepsAudioAndUnshownFrames)
{
    const std::string path = music.file("both.mp3");
    // Only the ID3v2 tag is built by hand; WriteId3v1Tag then appends the ID3v1 block after the
    // audio.
    testutil::WriteFile(path, Tag23(Frame23("TIT2", std::string("\0Old v2", 7)) +
                                    Frame23("TPE1", std::string("\0Band", 5)) +
                                    Frame23("TCON", std::string("\0(17)", 5)) +
                                    Frame23("APIC", kPicture)) +
                                  Audio());
    ASSERT_TRUE(WriteId3v1Tag(path, V1("Old v1", "9")));
    const int row = AddFile("both.mp3");

    Edit(row, [&](QDialog& d) {
        d.show();
        EXPECT_EQ(d.windowTitle(), QString::fromUtf8("MP3标签信息"));
        EXPECT_EQ(Box(d, "MP3文件名编辑框").text(), Q(path));
        EXPECT_TRUE(Tick(d, "ID3v1选择框").isChecked());
        EXPECT_TRUE(Tick(d, "ID3v2选择框").isChecked());
        EXPECT_EQ(Box(d, "歌曲名1编辑框").text(), QStringLiteral("Old v1"));
        EXPECT_EQ(Box(d, "歌曲名2编辑框").text(), QStringLiteral("Old v2"));
        EXPECT_EQ(Combo(d, "流派1组合框").currentText(), QStringLiteral("Metal"));
        EXPECT_EQ(Combo(d, "流派2组合框").currentText(), QStringLiteral("Rock"));
        // 更新 stays disabled until something is edited.
        EXPECT_FALSE(Button(d, "更新按钮").isEnabled());

        Retype(Box(d, "歌曲名1编辑框"), QString::fromUtf8("新标题 v1"));
        ASSERT_TRUE(Button(d, "更新按钮").isEnabled());
        Button(d, "更新按钮").click();
        // The window stays open and ready for another update.
        EXPECT_TRUE(d.isVisible());
        EXPECT_TRUE(Button(d, "更新按钮").isEnabled());
    });

    // Only the ID3v1 title was retyped, yet both tags are written and both count as changed, while
    // the ID3v2 fields keep their values.
    ExpectMessages({{"ID3v1标签更新成功！", kNone}, {"ID3v2标签更新成功！", kNone}});
    EXPECT_EQ(TagEditorStateOf(*window).changed[0], 1);
    EXPECT_EQ(TagEditorStateOf(*window).changed[1], 1);
    const FileTags tags = ReadBack(path);
    ASSERT_TRUE(tags.v1 && tags.v2);
    EXPECT_EQ(tags.v1->title, "新标题 v1");
    EXPECT_EQ(tags.v1->artist, "Old Artist");
    EXPECT_EQ(tags.v1->genre, "9");
    EXPECT_EQ(tags.v2->title, "Old v2");
    EXPECT_EQ(tags.v2->artist, "Band");
    EXPECT_EQ(tags.v2->genre, "Rock");
    const std::string bytes = testutil::ReadFile(path);
    EXPECT_NE(bytes.find(kPicture), std::string::npos) << "the picture frame was lost";
    EXPECT_EQ(AudioOf(bytes), Audio());
}

// Only the title typed in a v2.4 tag: the group names the version, and after 更新 the
// tag is still v2.4 with every other frame as it was, byte for byte (the comment keeps its
// language "eng", the artists stay two values, the timestamp its seconds, the genre its
// refinement, iTunes' described comment and the picture stay).
TEST_F(TagEditorTest, EditingOnlyTheTitleKeepsEveryOtherFrame)
{
    // v2.4 frame sizes are synchsafe, unlike Frame23's plain ones.
    auto frame24 = [](const std::string& id, const std::string& body) {
        const auto size = EncodeSynchsafe(static_cast<std::uint32_t>(body.size()));
        return id + std::string(size.begin(), size.end()) + std::string("\0\0", 2) + body;
    };
    using namespace std::string_literals;
    // A hex escape runs on over any following hex digits, so "\x03" is split from text that starts
    // with a hex digit ("Artist", "2003"); otherwise those characters would join the escape.
    const std::string others = frame24("COMM", "\0eng\0A comment"s) +
                               frame24("COMM", "\0engiTunNORM\0 000001F4"s) +
                               frame24("TPE1", "\x03" "Artist A\0Artist B"s) +
                               frame24("TDRC", "\x03" "2003-05-12T20:15:30"s) +
                               frame24("TCON", "\0(4)Eurodisco"s) + frame24("APIC", kPicture);
    // The title comes first, so the expected bytes only swap this frame and keep `others` as they
    // are.
    const std::string frames = frame24("TIT2", "\x03Old title"s) + others;
    const std::string body = frames + std::string(50, '\0');
    const auto size = EncodeSynchsafe(static_cast<std::uint32_t>(body.size()));
    const std::string path = music.file("v24.mp3");
    testutil::WriteFile(path, "ID3\x04\0\0"s + std::string(size.begin(), size.end()) + body + Audio());
    const int row = AddFile("v24.mp3");

    Edit(row, [&](QDialog& d) {
        EXPECT_EQ(Find<QGroupBox>(d, "分组框2").title(), QStringLiteral("ID3v2.4"));
        EXPECT_EQ(Memo(d, "注释2编辑框").toPlainText(), QStringLiteral("A comment"));
        EXPECT_EQ(Box(d, "艺术家2编辑框").text(), QStringLiteral("Artist A/Artist B"));
        Retype(Box(d, "歌曲名2编辑框"), QString::fromUtf8("新标题"));
        Button(d, "更新按钮").click();
    });

    ExpectMessages({{"ID3v2标签更新成功！", kNone}});
    // "Old title" and the UTF-8 bytes of 新标题 are both 9 bytes long, so the padding stays 50 and
    // the original size bytes still fit the rewritten tag.
    const std::string edited = frame24("TIT2", "\x03" "新标题"s) + others;
    EXPECT_EQ(testutil::ReadFile(path),
              "ID3\x04\0\0"s + std::string(size.begin(), size.end()) + edited +
                  std::string(body.size() - edited.size(), '\0') + Audio());
}

TEST_F(TagEditorTest, UntickedTagIsRemovedWithoutAMessage)
{
    struct Case {
        const char* untick;
        const char* message;
        bool keepsV1, keepsV2;
    };
    // Unticking a tag removes it on 更新 and gives no message; only the kept tag reports success.
    const Case cases[] = {
        {"ID3v2选择框", "ID3v1标签更新成功！", true, false},
        {"ID3v1选择框", "ID3v2标签更新成功！", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.untick);
        prompts.messages.clear();
        TagRecord v2;
        v2.title = "Second";
        const std::string path = MakeMp3("song.mp3", V1("First", "17"), v2);
        const int row = AddFile("song.mp3");

        Edit(row, [&](QDialog& d) {
            Tick(d, c.untick).click();
            // The unticked group turns grey while the other stays enabled.
            ExpectGroup(d, c.keepsV1 ? 2 : 1, false);
            ExpectGroup(d, c.keepsV1 ? 1 : 2, true);
            Button(d, "更新按钮").click();
        });

        ExpectMessages({{c.message, kNone}});
        const FileTags tags = ReadBack(path);
        EXPECT_EQ(tags.v1.has_value(), c.keepsV1);
        EXPECT_EQ(tags.v2.has_value(), c.keepsV2);
        EXPECT_EQ(AudioOf(testutil::ReadFile(path)), Audio());
    }
}

TEST_F(TagEditorTest, CopyIntoV1CutsTextsToWhatTheSlotsHold)
{
    struct Case {
        std::string v2Text, v1Text;
    };
    const Case cases[] = {
        {Repeat("x", 40), Repeat("x", 30)},
        // GBK holds 月 in two bytes: "a" and 15 of them take 31, so the last one goes whole.
        {"a" + Repeat("月", 15), "a" + Repeat("月", 14)},
        {Repeat("月", 15), Repeat("月", 15)},
        // Latin-1 holds é in one byte: 30 bytes are 15 pairs, where UTF-8 would give 10.
        {Repeat("éx", 16), Repeat("éx", 15)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v2Text);
        prompts.messages.clear();
        TagRecord v2;
        // Year, track and genre go beyond what the ID3v1 group holds in other ways: five year
        // digits, a track with a total, a genre given by name.
        v2.title = v2.artist = v2.album = v2.comment = c.v2Text;
        v2.year = "20241";
        v2.track = "3/12";
        v2.genre = "Rock";
        const std::string path = MakeMp3("v2only.mp3", std::nullopt, v2);
        const int row = AddFile("v2only.mp3");

        Edit(row, [&](QDialog& d) {
            // The file has no ID3v1 tag, so its group opens disabled; the copy ticks and enables
            // it.
            EXPECT_FALSE(Tick(d, "ID3v1选择框").isChecked());
            ExpectGroup(d, 1, false);
            Button(d, "v2复制到v1按钮").click();
            EXPECT_TRUE(Tick(d, "ID3v1选择框").isChecked());
            ExpectGroup(d, 1, true);
            for (const char* name : {"歌曲名1编辑框", "艺术家1编辑框", "专辑1编辑框"})
                EXPECT_EQ(Box(d, name).text(), Q(c.v1Text)) << name;
            EXPECT_EQ(Memo(d, "注释1编辑框").toPlainText(), Q(c.v1Text));
            // Year and track arrive whole; typing limits do not cut what a copy puts in.
            EXPECT_EQ(Box(d, "年代1编辑框").text(), QStringLiteral("20241"));
            EXPECT_EQ(Box(d, "音轨1编辑框").text(), QStringLiteral("3/12"));
            // The name "Rock" selects the list entry of number 17.
            EXPECT_EQ(Combo(d, "流派1组合框").currentIndex(), GenreDisplayIndex(17));
            Button(d, "更新按钮").click();
        });

        ExpectMessages({{"ID3v1标签更新成功！", kNone}, {"ID3v2标签更新成功！", kNone}});
        const FileTags tags = ReadBack(path);
        ASSERT_TRUE(tags.v1);
        // What the boxes showed is what the file now holds.
        EXPECT_EQ(tags.v1->title, c.v1Text);
        EXPECT_EQ(tags.v1->artist, c.v1Text);
        EXPECT_EQ(tags.v1->album, c.v1Text);
        // The box showed five digits but the stored year keeps four; the genre is stored as its
        // number.
        EXPECT_EQ(tags.v1->year, "2024");
        EXPECT_EQ(tags.v1->genre, "17");
        ASSERT_TRUE(tags.v2);
        // The ID3v2 title keeps the full text.
        EXPECT_EQ(tags.v2->title, c.v2Text);
    }
}

TEST_F(TagEditorTest, CopyIntoV2CopiesWholeTextsAndKeepsTheOtherFields)
{
    TagRecord v2;
    v2.title = "Replaced";
    v2.copyright = "2003 Label";
    v2.genre = "Chiptune";
    const std::string longTitle = "A title longer than thirty bytes";
    // The 32-byte title is cut to the 30 bytes an ID3v1 slot holds, and the genre is empty.
    TagRecord v1 = V1(longTitle.substr(0, 30), "");
    v1.track = "7";
    const std::string path = MakeMp3("copy.mp3", v1, v2);
    const int row = AddFile("copy.mp3");

    Edit(row, [&](QDialog& d) {
        // An empty ID3v1 genre selects nothing.
        EXPECT_EQ(Combo(d, "流派1组合框").currentIndex(), -1);
        // Enter in a box presses no button: the copy is the first of them.
        d.show();
        Key(Box(d, "歌曲名1编辑框"), Qt::Key_Return);
        EXPECT_EQ(Box(d, "歌曲名2编辑框").text(), QStringLiteral("Replaced"));
        // Unticking greys the ID3v2 group; the copy ticks and enables it again.
        Tick(d, "ID3v2选择框").click();
        ExpectGroup(d, 2, false);
        Button(d, "v1复制到v2按钮").click();
        EXPECT_TRUE(Tick(d, "ID3v2选择框").isChecked());
        ExpectGroup(d, 2, true);
        // What arrives is the 30-byte ID3v1 text, not the longer title it came from.
        EXPECT_EQ(Box(d, "歌曲名2编辑框").text(), Q(longTitle.substr(0, 30)));
        EXPECT_EQ(Box(d, "艺术家2编辑框").text(), QStringLiteral("Old Artist"));
        EXPECT_EQ(Box(d, "音轨2编辑框").text(), QStringLiteral("7"));
        // No genre on the left gives no genre on the right.
        EXPECT_EQ(Combo(d, "流派2组合框").currentText(), QString());
        EXPECT_EQ(Box(d, "版权编辑框").text(), QStringLiteral("2003 Label"));
        Button(d, "更新按钮").click();
    });

    ExpectMessages({{"ID3v1标签更新成功！", kNone}, {"ID3v2标签更新成功！", kNone}});
    const FileTags tags = ReadBack(path);
    ASSERT_TRUE(tags.v2);
    EXPECT_EQ(tags.v2->title, longTitle.substr(0, 30));
    EXPECT_EQ(tags.v2->track, "7");
    EXPECT_EQ(tags.v2->genre, "");
    EXPECT_EQ(tags.v2->copyright, "2003 Label");
}

TEST_F(TagEditorTest, V1GenreOpensAtItsListPositionOrAsItsNumber)
{
    struct Case {
        const char* stored;
        int position;
        const char* shown;
        const char* written;  // after an update that edits another field
        int items;
    };
    // Positions are list positions, not genre numbers: the list is in display order, so "0" sits
    // at 25 and "123" at 0.
    const Case cases[] = {
        {"0", 25, "Blues", "0", 192},
        {"123", 0, "A capella", "123", 192},
        {"28", 190, "Vocal", "28", 192},
        {"126", GenreDisplayIndex(126), "Goa", "126", 192},
        {"191", GenreDisplayIndex(191), "Psybient", "191", 192},
        // A number the list lacks is shown as the number, an item after the table's, and
        // keeps its byte.
        {"200", 192, "200", "200", 193},
        {"254", 192, "254", "254", 193},
        // 255 is "no genre": no selection.
        {"255", -1, "", "255", 192},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        const std::string path = MakeMp3("genre.mp3", V1("Genre", c.stored), std::nullopt);
        const int row = AddFile("genre.mp3");

        Edit(row, [&](QDialog& d) {
            QComboBox& genres = Combo(d, "流派1组合框");
            EXPECT_FALSE(genres.isEditable());
            // A number outside the table adds one item, which makes 193.
            ASSERT_EQ(genres.count(), c.items);
            EXPECT_EQ(genres.currentIndex(), c.position);
            EXPECT_EQ(genres.currentText(), QString::fromUtf8(c.shown));
            // Only a selected item carries a number to compare.
            if (c.position >= 0) {
                EXPECT_EQ(genres.currentData().toInt(), std::stoi(c.stored));
            }
            // Copied into ID3v2, the genre reads as it shows.
            Button(d, "v1复制到v2按钮").click();
            EXPECT_EQ(Combo(d, "流派2组合框").currentText(), QString::fromUtf8(c.shown));
            // This unticks the ID3v2 tag the copy ticked, and the typed "!" marks an edit, so 更新
            // writes the ID3v1 tag and its genre byte can be checked.
            Tick(d, "ID3v2选择框").click();
            Type(Box(d, "歌曲名1编辑框"), QStringLiteral("!"));
            Button(d, "更新按钮").click();
        });

        const FileTags tags = ReadBack(path);
        ASSERT_TRUE(tags.v1);
        EXPECT_EQ(tags.v1->genre, c.written);
    }
}

TEST_F(TagEditorTest, BothGenreListsShowTheTableInDisplayOrderWithNumbers)
{
    // Genre 255 opens with nothing selected, so both lists hold just the table.
    MakeMp3("list.mp3", V1("List", "255"), std::nullopt);
    const int row = AddFile("list.mp3");
    Edit(row, [&](QDialog& d) {
        for (const char* name : {"流派1组合框", "流派2组合框"}) {
            QComboBox& genres = Combo(d, name);
            ASSERT_EQ(genres.count(), 192) << name;
            // With 192 items, each number in range and none seen twice, every number 0 to 191
            // appears exactly once.
            std::vector<bool> seen(192, false);
            for (int p = 0; p < genres.count(); ++p) {
                const int number = genres.itemData(p).toInt();
                ASSERT_TRUE(number >= 0 && number < 192) << name << " " << p;
                EXPECT_FALSE(seen[number]) << name << " lists " << number << " twice";
                seen[number] = true;
                EXPECT_EQ(genres.itemText(p), QString::fromUtf8(GenreName(number)));
                EXPECT_EQ(GenreDisplayIndex(number), p);
            }
        }
        EXPECT_EQ(Combo(d, "流派1组合框").itemText(2), QStringLiteral("Acid Jazz"));
        EXPECT_EQ(Combo(d, "流派2组合框").itemText(25), QStringLiteral("Blues"));
        EXPECT_EQ(Combo(d, "流派2组合框").itemData(190).toInt(), 28);
    });
}

TEST_F(TagEditorTest, V2GenreTextSurvivesAnUpdate)
{
    struct Case {
        std::string stored;      // TCON as the file holds it
        const char* typed;       // typed into the selector's field, or nullptr
        const char* shown;       // the field's text on opening
        bool selected;           // an item of the list is selected on opening
        std::string reread;      // genre read back after the update
        std::string rawTcon;     // the TCON text written
    };
    // A genre left untouched is written with its stored text. A typed name that is in the list,
    // like "Jazz", is written with its number in parentheses in front; other typed text is written
    // as typed.
    const Case cases[] = {
        // A genre left as shown keeps its stored text.
        {"(17)", nullptr, "Rock", true, "Rock", "(17)"},
        {"Chiptune", nullptr, "Chiptune", false, "Chiptune", "Chiptune"},
        {"rock", nullptr, "rock", false, "rock", "rock"},
        {"Chiptune", "Vaporwave", "Chiptune", false, "Vaporwave", "Vaporwave"},
        {"Chiptune", "Jazz", "Chiptune", false, "Jazz", "(8)Jazz"},
        // A literal "(" at the start is doubled, or readers would look for a number.
        {"Chiptune", "(Live)", "Chiptune", false, "(Live)", "((Live)"},
        // Any "(" of free text is doubled, not only a leading one: the reader takes a
        // single "(" anywhere for the start of a reference.
        {"Rock ((Live)", nullptr, "Rock (Live)", false, "Rock (Live)", "Rock ((Live)"},
        {"Chiptune", "Drum & Bass (Liquid)", "Chiptune", false, "Drum & Bass (Liquid)",
         "Drum & Bass ((Liquid)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored + " / " + (c.typed ? c.typed : "-"));
        const std::string path = music.file("g2.mp3");
        // The leading NUL is the TCON encoding byte.
        testutil::WriteFile(path, Tag23(Frame23("TCON", std::string(1, '\0') + c.stored)) + Audio());
        const int row = AddFile("g2.mp3");

        Edit(row, [&](QDialog& d) {
            QComboBox& genres = Combo(d, "流派2组合框");
            EXPECT_TRUE(genres.isEditable());
            EXPECT_EQ(genres.currentText(), QString::fromUtf8(c.shown));
            EXPECT_EQ(genres.currentIndex() >= 0, c.selected);
            // Without typed text, an edit in another box enables 更新 and leaves the genre as it
            // opened.
            if (c.typed)
                Retype(*genres.lineEdit(), QString::fromUtf8(c.typed));
            else
                Type(Box(d, "歌曲名2编辑框"), QStringLiteral("Edited"));
            Button(d, "更新按钮").click();
        });

        const FileTags tags = ReadBack(path);
        ASSERT_TRUE(tags.v2);
        EXPECT_EQ(tags.v2->genre, c.reread);
        // The frame size counts the text plus its encoding byte, e.g. "(8)Jazz" gives 8. The three
        // zero bytes are the two flag bytes and the encoding byte.
        const std::string tcon = "TCON" + BigEndian32(static_cast<std::uint32_t>(c.rawTcon.size() + 1)) +
                                 std::string(3, '\0') + c.rawTcon;
        EXPECT_NE(testutil::ReadFile(path).find(tcon), std::string::npos);
    }
}

TEST_F(TagEditorTest, OnlyMp3RowsOpenTheEditor)
{
    struct Case {
        const char* name;
        bool opens;
    };
    // Upper case still opens; the decision goes by the name's ending, not just by ".mp3" appearing
    // somewhere in it.
    const Case cases[] = {{"song.mp3", true}, {"SONG.MP3", true}, {"song.mp3.txt", false}, {"song", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompts.messages.clear();
        prompts.modalWindows.clear();
        testutil::WriteFile(music.file(c.name), Audio());
        const int row = AddFile(c.name);
        guitest::ListView(*window)->selectRow(row);
        // The menu is refreshed from the selected row before the action is triggered.
        window->list().UpdateContextMenu();
        window->ui().MP3标签信息动作->trigger();
        if (c.opens) {
            EXPECT_EQ(prompts.modalWindows, std::vector<QString>{QStringLiteral("TagInfoWindow")});
            EXPECT_TRUE(prompts.messages.empty());
        } else {
            EXPECT_TRUE(prompts.modalWindows.empty());
            ExpectMessages({{"抱歉，该文件不是MP3文件！", kWarning}});
        }
    }
}

TEST_F(TagEditorTest, UnreadableFileSaysSoAndOpensNothing)
{
    // The row names a file that was never written, so opening it fails before any dialog.
    const int row = AddFile("gone.mp3");
    OpenTagEditorForRow(*window, row);
    EXPECT_TRUE(prompts.modalWindows.empty());
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].text, Q("打开文件：" + music.file("gone.mp3") + "失败！"));
    EXPECT_EQ(prompts.messages[0].caption, QString::fromUtf8("错误"));
    EXPECT_EQ(prompts.messages[0].flags, kError);
}

// Makes every write that would reach past the first byte of a file fail, as a full disk
// or a quota would; only for the duration of one click.
class FileSizeLimit {
public:
    FileSizeLimit()
    {
        // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
        // process.
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit tight = previous_;
        // A soft limit of 1 byte makes any write that would take the file past its first byte
        // fail.
        tight.rlim_cur = 1;
        setrlimit(RLIMIT_FSIZE, &tight);
    }
    ~FileSizeLimit()
    {
        // The limit is lifted before the old handler returns, so the signal is never left at its
        // default action while the limit still applies.
        setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }

private:
    rlimit previous_{};
    void (*previousHandler_)(int) = nullptr;
};

TEST_F(TagEditorTest, FailedUpdateSaysSoAndLeavesTheFileAsItWas)
{
    enum class Fault { Vanished, WriteFails, HardLink };
    struct Case {
        const char* name;
        Fault fault;
        bool untickBoth;
        std::vector<std::pair<std::string, int>> messages;
    };
    const Case cases[] = {
        {"vanished, writing", Fault::Vanished, false,
         {{"ID3v1标签更新失败！\n原因：文件不存在", kError}, {"ID3v2标签更新失败！\n原因：文件不存在", kError}}},
        {"vanished, removing", Fault::Vanished, true,
         {{"删除ID3v1标签失败！\n原因：文件不存在", kError}, {"删除ID3v2标签失败！\n原因：文件不存在", kError}}},
        {"write fails", Fault::WriteFails, false,
         {{"ID3v1标签更新失败！\n原因：文件超出大小限制", kError},
          {"ID3v2标签更新失败！\n原因：文件超出大小限制", kError}}},
        {"write fails, removing", Fault::WriteFails, true,
         {{"删除ID3v1标签失败！\n原因：文件超出大小限制", kError},
          {"删除ID3v2标签失败！\n原因：文件超出大小限制", kError}}},
        {"another hard link", Fault::HardLink, false,
         {{"ID3v1标签更新失败！\n原因：文件有多个硬链接", kError},
          {"ID3v2标签更新失败！\n原因：文件有多个硬链接", kError}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompts.messages.clear();
        // Each case gets its own folder, so the entry count at the end covers only this file.
        testutil::TempDir folder;
        const std::string path = folder.file("fail.mp3");
        testutil::WriteFile(path, Audio());
        TagRecord v2;
        v2.title = "Kept";
        ASSERT_TRUE(WriteId3v2Tag(path, v2));
        ASSERT_TRUE(WriteId3v1Tag(path, V1("Kept too", "1")));
        const std::string before = testutil::ReadFile(path);
        AddRows({"fail.mp3"}, folder.folder());

        // AddRows is used here with another folder, so the row is found as the last one directly.
        Edit(files().count() - 1, [&](QDialog& d) {
            Retype(Box(d, "歌曲名1编辑框"), QStringLiteral("Changed"));
            Retype(Box(d, "歌曲名2编辑框"), QStringLiteral("Changed"));
            if (c.untickBoth) {
                Tick(d, "ID3v1选择框").click();
                Tick(d, "ID3v2选择框").click();
            }
            // Both titles were retyped, so both tags are due and each fault gives two messages,
            // for writing or, when both are unticked, for removing.
            if (c.fault == Fault::Vanished) {
                std::filesystem::remove(path);
                Button(d, "更新按钮").click();
            } else if (c.fault == Fault::HardLink) {
                // A second link makes the update refuse; the link's bytes prove nothing was
                // written through it. It is removed before the folder is counted.
                std::filesystem::create_hard_link(path, folder.file("link.mp3"));
                Button(d, "更新按钮").click();
                EXPECT_EQ(testutil::ReadFile(folder.file("link.mp3")), before);
                std::filesystem::remove(folder.file("link.mp3"));
            } else {
                // The limit is in force only while the click runs and is lifted when this block
                // ends.
                const FileSizeLimit limit;
                Button(d, "更新按钮").click();
            }
            // The window keeps what the user typed.
            EXPECT_EQ(Box(d, "歌曲名1编辑框").text(), QStringLiteral("Changed"));
        });

        ExpectMessages(c.messages);
        if (c.fault == Fault::Vanished) {
            EXPECT_FALSE(testutil::Exists(path)) << "a failed update created the file";
        } else {
            // Removals go through a copy as writes do, so a failed one changes nothing either.
            EXPECT_EQ(testutil::ReadFile(path), before);
        }
        // A vanished file leaves an empty folder and any other case leaves one file; one more
        // entry means a temporary file was left behind.
        std::size_t entries = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path()))
            ++entries;
        EXPECT_EQ(entries, c.fault == Fault::Vanished ? 0u : 1u) << "a temporary file was left";
    }
}

TEST_F(TagEditorTest, UpdateWritesWhatWasTyped)
{
    const std::string path = MakeMp3("plain.mp3", std::nullopt, std::nullopt);
    const int row = AddFile("plain.mp3");

    TagRecord v1;
    v1.title = "晴天";
    v1.artist = "Jay Chou";
    v1.album = "叶惠美";
    v1.year = "2003";
    v1.track = "3";
    v1.comment = "好歌";
    v1.genre = "13";  // Pop
    TagRecord v2;
    v2.title = "晴天 (Sunny Day)";
    v2.artist = "周杰伦";
    v2.album = "叶惠美";
    v2.year = "2003";
    v2.track = "3";
    v2.comment = "A longer comment than ID3v1 could ever hold, 很长";
    v2.genre = "Pop";
    v2.copyright = "2003 JVR Music";
    v2.composer = "周杰伦";
    v2.originalArtist = "Jay";
    v2.url = "http://example.com/jay";
    v2.encodedBy = "Tavrel";

    Edit(row, [&](QDialog& d) {
        // A file without tags opens with both groups disabled; ticking each enables it.
        ExpectGroup(d, 1, false);
        ExpectGroup(d, 2, false);
        Tick(d, "ID3v1选择框").click();
        Tick(d, "ID3v2选择框").click();
        ExpectGroup(d, 1, true);
        ExpectGroup(d, 2, true);
        const std::pair<const char*, std::string> v1Boxes[] = {
            {"歌曲名1编辑框", v1.title}, {"艺术家1编辑框", v1.artist}, {"专辑1编辑框", v1.album},
            {"年代1编辑框", v1.year}, {"音轨1编辑框", v1.track}};
        // Typed key by key, so every value passes the box limits; all of them fit, so the file
        // must hold exactly these records.
        for (const auto& [name, text] : v1Boxes)
            Type(Box(d, name), Q(text));
        Type(Memo(d, "注释1编辑框"), Q(v1.comment));
        Combo(d, "流派1组合框").setCurrentIndex(GenreDisplayIndex(13));
        const std::pair<const char*, std::string> v2Boxes[] = {
            {"歌曲名2编辑框", v2.title}, {"艺术家2编辑框", v2.artist}, {"专辑2编辑框", v2.album},
            {"年代2编辑框", v2.year}, {"音轨2编辑框", v2.track}, {"版权编辑框", v2.copyright},
            {"作曲家编辑框", v2.composer}, {"原创者编辑框", v2.originalArtist},
            {"URL编辑框", v2.url}, {"编码者编辑框", v2.encodedBy}};
        for (const auto& [name, text] : v2Boxes)
            Type(Box(d, name), Q(text));
        Type(Memo(d, "注释2编辑框"), Q(v2.comment));
        // The ID3v2 genre is typed into the editable list's own text field.
        Type(*Combo(d, "流派2组合框").lineEdit(), Q(v2.genre));
        Button(d, "更新按钮").click();
    });

    ExpectMessages({{"ID3v1标签更新成功！", kNone}, {"ID3v2标签更新成功！", kNone}});
    const FileTags tags = ReadBack(path);
    ASSERT_TRUE(tags.v1 && tags.v2);
    EXPECT_EQ(*tags.v1, v1);
    EXPECT_EQ(*tags.v2, v2);
    EXPECT_EQ(AudioOf(testutil::ReadFile(path)), Audio());
}

TEST_F(TagEditorTest, TickingAnEmptyTagWritesItOnlyOnceItCountsAsEdited)
{
    struct Case {
        const char* name;
        bool earlierOpening;  // an earlier opening filled an ID3v1 tag, which marks it edited
    };
    // Open() resets program state, so the first case sees no earlier opening.
    for (const Case c : {Case{"first opening", false}, Case{"after a file with ID3v1", true}}) {
        SCOPED_TRACE(c.name);
        Open();  // fresh program state
        prompts.messages.clear();
        if (c.earlierOpening) {
            MakeMp3("tagged.mp3", V1("Tagged", "1"), std::nullopt);
            // Opening and closing a file with an ID3v1 tag, without touching anything, is the
            // earlier opening.
            Edit(AddFile("tagged.mp3"), [](QDialog&) {});
        }
        const std::string path = MakeMp3("bare.mp3", std::nullopt, std::nullopt);
        const int row = AddFile("bare.mp3");
        Edit(row, [&](QDialog& d) {
            EXPECT_FALSE(Button(d, "更新按钮").isEnabled());
            Tick(d, "ID3v1选择框").click();
            EXPECT_TRUE(Button(d, "更新按钮").isEnabled());
            Button(d, "更新按钮").click();
        });
        const FileTags tags = ReadBack(path);
        // Only after that opening does a ticked empty ID3v1 tag get written, with no title and
        // genre 255; otherwise 更新 writes nothing, says nothing and leaves the audio as it was.
        EXPECT_EQ(tags.v1.has_value(), c.earlierOpening);
        if (c.earlierOpening) {
            ExpectMessages({{"ID3v1标签更新成功！", kNone}});
            EXPECT_EQ(tags.v1->title, "");
            EXPECT_EQ(tags.v1->genre, "255");
        } else {
            EXPECT_TRUE(prompts.messages.empty());
            EXPECT_EQ(testutil::ReadFile(path), Audio());
        }
    }
}

TEST_F(TagEditorTest, TypingStopsAtEachBoxLimit)
{
    struct Case {
        const char* box;
        std::string typed, kept;
    };
    const Case cases[] = {
        {"歌曲名1编辑框", Repeat("a", 31), Repeat("a", 30)},
        {"艺术家1编辑框", Repeat("月", 16), Repeat("月", 15)},
        // The 15th 月 would need bytes 30 and 31 and is refused; one more byte still fits.
        {"专辑1编辑框", "x" + Repeat("月", 15) + "x", "x" + Repeat("月", 14) + "x"},
        {"年代1编辑框", "20245", "2024"},
        {"音轨1编辑框", "1a2b3", "12"},
        {"音轨2编辑框", "月1", "月"},
        {"歌曲名2编辑框", Repeat("a", 40), Repeat("a", 40)},
    };
    // Both tags exist, so both groups open enabled and every box takes typing.
    const std::string path = MakeMp3("limits.mp3", V1("", ""), TagRecord());
    const int row = AddFile("limits.mp3");
    Edit(row, [&](QDialog& d) {
        for (const Case& c : cases) {
            QLineEdit& box = Box(d, c.box);
            // Each box is emptied before its case, so the limit counts from nothing.
            box.clear();
            Type(box, Q(c.typed));
            EXPECT_EQ(box.text(), Q(c.kept)) << c.box;
        }
        QPlainTextEdit& comment = Memo(d, "注释1编辑框");
        comment.clear();
        // 29 bytes plus the two of 月 would make 31, so it is refused; one more single-byte
        // character still fits in 30.
        Type(comment, Q(Repeat("b", 29) + "月"));
        EXPECT_EQ(comment.toPlainText(), Q(Repeat("b", 29)));
        Type(comment, QStringLiteral("c"));
        EXPECT_EQ(comment.toPlainText(), Q(Repeat("b", 29) + "c"));
    });
}

TEST_F(TagEditorTest, CopiedTextBeyondALimitCanOnlyBeShortened)
{
    TagRecord v2;
    v2.year = "20241";
    MakeMp3("long.mp3", std::nullopt, v2);
    const int row = AddFile("long.mp3");
    Edit(row, [&](QDialog& d) {
        // The copy puts five digits into a box that takes four by typing.
        Button(d, "v2复制到v1按钮").click();
        QLineEdit& year = Box(d, "年代1编辑框");
        ASSERT_EQ(year.text(), QStringLiteral("20241"));
        // The cursor goes to the end without selecting, so the typed 9 would be added, not replace
        // anything.
        year.end(false);
        Type(year, QStringLiteral("9"));
        EXPECT_EQ(year.text(), QStringLiteral("20241"));
        // After one Backspace the text is at the limit, and typing is still refused.
        Key(year, Qt::Key_Backspace);
        EXPECT_EQ(year.text(), QStringLiteral("2024"));
        Type(year, QStringLiteral("9"));
        EXPECT_EQ(year.text(), QStringLiteral("2024"));
    });
}

// Least significant byte first, as Vorbis comment lengths are stored.
std::string LittleEndian32(std::size_t n)
{
    return {static_cast<char>(n & 0xFF), static_cast<char>((n >> 8) & 0xFF), static_cast<char>((n >> 16) & 0xFF),
            static_cast<char>((n >> 24) & 0xFF)};
}

const std::string kFlacAudio = std::string("\xFF\xF8\x69\x08") + std::string(60, '\x55');

// A FLAC file: the mark, a STREAMINFO block, a Vorbis comment block with `comments`, and
// bytes that stand for the audio frames.
std::string Flac(const std::vector<std::string>& comments)
{
    // Block type 0 without the last-block bit, so the comment block below must follow.
    std::string flac = std::string("fLaC\x00\x00\x00\x22", 8);   // STREAMINFO, 34 bytes
    // These 4, 6, 8 and 16 bytes add up to the 34 bytes the block header declares.
    flac += std::string("\x10\x00\x10\x00", 4) + std::string(6, '\0');
    flac += std::string("\x0A\xC4\x40\xF0\x00\x00\x00\x00", 8) + std::string(16, '\0');
    // Vendor string with its length, then the comment count, then each comment behind its own
    // length.
    std::string body = LittleEndian32(4) + "test" + LittleEndian32(comments.size());
    for (const std::string& comment : comments)
        body += LittleEndian32(comment.size()) + comment;
    flac += std::string("\x84", 1);  // last block, VORBIS_COMMENT
    // The block length is 24 bits big-endian, unlike the little-endian lengths inside the body,
    // e.g. a 300-byte body gives 00 01 2C.
    flac += {static_cast<char>(body.size() >> 16), static_cast<char>((body.size() >> 8) & 0xFF),
             static_cast<char>(body.size() & 0xFF)};
    return flac + body + kFlacAudio;
}

// A format of one tag: one column under the format's name with the seven fields, and 更新
// writes the field typed into, leaving the other values (two artists), other comments
// and the audio as they were.
TEST_F(TagEditorTest, AFlacFileShowsOneColumnAndWritesOnlyWhatWasTyped)
{
    const std::string path = music.file("song.flac");
    testutil::WriteFile(path, Flac({"TITLE=Old", "ARTIST=A", "ARTIST=B", "GENRE=Jazz", "COMPOSER=C"}));
    const int row = AddFile("song.flac");

    Edit(row, [&](QDialog& d) {
        d.show();
        // The ID3v1 group, its copy button, 传统编码组合框 and the five boxes named below are all hidden
        // for this format.
        EXPECT_TRUE(Find<QGroupBox>(d, "分组框1").isHidden());
        EXPECT_TRUE(Button(d, "v1复制到v2按钮").isHidden());
        EXPECT_TRUE(Combo(d, "传统编码组合框").isHidden());
        for (const char* hidden : {"版权编辑框", "作曲家编辑框", "原创者编辑框", "URL编辑框", "编码者编辑框"})
            EXPECT_TRUE(Box(d, hidden).isHidden()) << hidden;
        EXPECT_EQ(Find<QGroupBox>(d, "分组框2").title(), QStringLiteral("FLAC"));
        EXPECT_EQ(Tick(d, "ID3v2选择框").text(), QStringLiteral("FLAC"));
        EXPECT_TRUE(Tick(d, "ID3v2选择框").isChecked());
        EXPECT_EQ(Box(d, "歌曲名2编辑框").text(), QStringLiteral("Old"));
        // The two ARTIST comments are shown joined with "; ".
        EXPECT_EQ(Box(d, "艺术家2编辑框").text(), QStringLiteral("A; B"));
        EXPECT_EQ(Combo(d, "流派2组合框").currentText(), QStringLiteral("Jazz"));

        Retype(Box(d, "歌曲名2编辑框"), QString::fromUtf8("新标题"));
        Button(d, "更新按钮").click();
    });

    ExpectMessages({{"FLAC标签更新成功！", kNone}});
    const std::string bytes = testutil::ReadFile(path);
    // Both artists are still separate comments, and the composer, which has no visible box, is
    // kept.
    for (const char* kept : {"ARTIST=A", "ARTIST=B", "GENRE=Jazz", "COMPOSER=C"})
        EXPECT_NE(bytes.find(kept), std::string::npos) << kept;
    EXPECT_NE(bytes.find("TITLE=新标题"), std::string::npos);
    EXPECT_EQ(bytes.find("TITLE=Old"), std::string::npos);
    // The audio frames still end the file unchanged.
    EXPECT_TRUE(bytes.ends_with(kFlacAudio));
}

}  // namespace

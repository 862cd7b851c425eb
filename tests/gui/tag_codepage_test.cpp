// The code page selectors: 传统编码组合框 in the tag editor re-decodes the file's legacy
// texts live and Update writes them as chosen; 标签编码组合框 on the MP3 tab picks the code
// page of the names and is kept in config.ini.
#include <QAction>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <functional>
#include <stdexcept>

#include "gui/GuiTestUtil.h"
#include "main/ListController.h"
#include "main/TagEditorUi.h"
#include "platform/InputFile.h"
#include "tags/Id3v1Reader.h"
#include "tags/Id3v2Reader.h"
#include "text/CodePage.h"

using guitest::WindowTest;
using namespace std::string_literals;

namespace {

// Builds the QString from an explicit byte count rather than a C string, so bytes after an
// embedded NUL are kept and nothing depends on a terminator.
QString Q(const std::string& utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// Big-endian order, most significant byte first; for example 0x00000102 gives the bytes 00 00 01
// 02.
std::string Be32(std::uint32_t n)
{
    return {static_cast<char>(n >> 24), static_cast<char>((n >> 16) & 0xFF),
            static_cast<char>((n >> 8) & 0xFF), static_cast<char>(n & 0xFF)};
}

// A frame of an ID3v2.3 tag: ID, plain size, two flag bytes, the body.
std::string Frame(const std::string& id, const std::string& body)
{
    // The size counts only the body, not the 10-byte header. The "\0\0"s literal must be a
    // std::string, because a plain "\0\0" would add nothing as a C string.
    return id + Be32(static_cast<std::uint32_t>(body.size())) + "\0\0"s + body;
}
// A leading encoding byte of 0 marks the body as legacy text, so the editor has to pick a code
// page to read the raw bytes.
std::string Legacy(const std::string& id, const std::string& bytes)
{
    return Frame(id, "\0"s + bytes);
}
// An encoding byte of 1 followed by UTF-16 with a BOM; frames built this way must read the same
// whatever code page is chosen.
std::string Unicode(const std::string& id, const std::string& utf8)
{
    return Frame(id, "\x01"s + EncodeUtf16WithBom(utf8));
}

// Adds 16 zero bytes of padding after the frames. The tag size is stored as four 7-bit groups, so
// a 300-byte body gives 00 00 02 2C (300 = 2 × 128 + 44). Sizes must stay under 2^28.
std::string Tag23(const std::string& frames)
{
    const std::string body = frames + std::string(16, '\0');
    const auto n = static_cast<std::uint32_t>(body.size());
    return "ID3\x03\0\0"s + static_cast<char>((n >> 21) & 0x7F) + static_cast<char>((n >> 14) & 0x7F) +
           static_cast<char>((n >> 7) & 0x7F) + static_cast<char>(n & 0x7F) + body;
}

// An ID3v1 block with the given title and artist slots, zero-padded; genre 255.
std::string V1Block(const std::string& title, const std::string& artist = "")
{
    // Each text must fit its slot: if s is longer than n, n - s.size() wraps around and the string
    // cannot be built.
    auto slot = [](const std::string& s, std::size_t n) { return s + std::string(n - s.size(), '\0'); };
    // 3 + 30 + 30 + 30 + 4 + 30 + 1 = 128 bytes. The title therefore starts at offset 3, the
    // artist at 33 and the album at 63, which are the offsets the Update test checks in the file's
    // last 128 bytes.
    return "TAG" + slot(title, 30) + slot(artist, 30) + slot("", 30) + slot("", 4) + slot("", 30) + "\xFF"s;
}

// Audio bytes placed between the ID3v2 tag and the ID3v1 block, so the two tags never touch.
const std::string kAudio = "\xFF\xFB\x90\x64"s + std::string(413, '\x11');
const std::string kBig5 = "\xA9\x50\xAA\x4E\xAD\xDB";                           // 周杰倫
const std::string kSjis = "\x89\x46\x91\xBD\x93\x63\x83\x71\x83\x4A\x83\x8B";   // 宇多田ヒカル
const std::string kKino = "\xCA\xE8\xED\xEE";                                   // Кино, Windows-1251

// Throws instead of returning null, so a control that cannot be found fails the test with its name
// in the message.
template <typename T>
T& Find(QWidget& parent, const char* name)
{
    auto* control = parent.findChild<T*>(QString::fromUtf8(name));
    if (!control)
        throw std::runtime_error(std::string("no control named ") + name);
    return *control;
}
QLineEdit& Box(QWidget& d, const char* name) { return Find<QLineEdit>(d, name); }
QComboBox& Combo(QWidget& d, const char* name) { return Find<QComboBox>(d, name); }

// Types through key events rather than calling setText, so the box sees a user edit; the tests
// then check that the typed text survives a change of code page. selectAll makes the first
// character replace the old text.
void Retype(QLineEdit& box, const QString& text)
{
    box.selectAll();
    for (const QChar c : text) {
        // Key_unknown together with the character as event text is enough for QLineEdit to insert
        // that character.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(&box, &press);
    }
}

// The ASSERT leaves only this helper, not the calling test, but the failure is still recorded and
// names the missing item. setCurrentIndex fires the same change signal that a user's pick would.
void Choose(QComboBox& box, const char* itemText)
{
    const int index = box.findText(QString::fromUtf8(itemText));
    ASSERT_GE(index, 0) << itemText;
    box.setCurrentIndex(index);
}

// Pure red button text is how both selectors show that some bytes could not be decoded in the
// chosen code page.
bool ShowsRed(const QComboBox& box)
{
    return box.palette().color(QPalette::ButtonText) == QColor(0xFF, 0, 0);
}

// Both selectors must list these items in exactly this order, with 自动 first as the default.
const QStringList kItems = {QStringLiteral("自动"),   QStringLiteral("GBK"),
                            QStringLiteral("Big5"),   QStringLiteral("Shift_JIS"),
                            QStringLiteral("EUC-KR"), QStringLiteral("Windows-1251"),
                            QStringLiteral("Windows-1252")};

QStringList Items(const QComboBox& box)
{
    QStringList items;
    for (int i = 0; i < box.count(); ++i)
        items << box.itemText(i);
    return items;
}

class TagEditorCodePageTest : public WindowTest {
protected:
    // Writes the file into the temporary music folder, adds it as the last list row and returns
    // its path so the test can read it back.
    std::string Make(const std::string& name, const std::string& bytes)
    {
        const std::string path = music.file(name);
        testutil::WriteFile(path, bytes);
        AddRows({name}, music.folder());
        return path;
    }
    // The modal script runs the test's checks on the open dialog and then rejects it. Any writes
    // happen through the Update button inside the script. `ran` is captured by reference, so the
    // script must run during OpenTagEditorForRow; the ASSERT confirms that it did.
    void Edit(const std::function<void(QDialog&)>& user)
    {
        bool ran = false;
        prompts.modalScripts.push_back([&](QDialog& dialog) {
            ran = true;
            user(dialog);
            return static_cast<int>(QDialog::Rejected);
        });
        // The last row is the file that Make added most recently.
        OpenTagEditorForRow(*window, files().count() - 1);
        ASSERT_TRUE(ran) << "the editor did not open";
    }
    testutil::TempDir music;
};

TEST_F(TagEditorCodePageTest, SelectorReDecodesLegacyTextsLiveAndMarksUndecodableBytes)
{
    // The legacy composer frame holds the bytes 81 and 8D, which the later Windows-1252 step
    // cannot decode. The ID3v1 title and artist use two further code pages.
    Make("mixed.mp3", Tag23(Legacy("TIT2", kBig5) + Unicode("TPE1", "Unicode Artist") +
                            Legacy("TCOM", "a\x81\x8D" "b")) +
                          kAudio + V1Block(kKino, kSjis));
    Edit([&](QDialog& d) {
        auto& selector = Combo(d, "传统编码组合框");
        EXPECT_EQ(Find<QLabel>(d, "传统编码标签").text(), QStringLiteral("传统编码"));
        EXPECT_EQ(Items(selector), kItems);
        EXPECT_EQ(selector.currentText(), QStringLiteral("自动"));
        EXPECT_FALSE(ShowsRed(selector));
        EXPECT_EQ(Box(d, "歌曲名2编辑框").text(), QStringLiteral("周杰倫"));
        EXPECT_EQ(Box(d, "歌曲名1编辑框").text(), QStringLiteral("疏眍"));  // GBK reading
        Find<QPushButton>(d, "关闭按钮");

        // Only the legacy texts change; the artist stored as UTF-16 stays the same.
        Choose(selector, "Shift_JIS");
        EXPECT_EQ(Box(d, "艺术家1编辑框").text(), QStringLiteral("宇多田ヒカル"));
        EXPECT_EQ(Box(d, "艺术家2编辑框").text(), QStringLiteral("Unicode Artist"));

        // A box typed into keeps what was typed; the others follow the code page.
        Retype(Box(d, "歌曲名1编辑框"), QStringLiteral("Typed"));
        Choose(selector, "Windows-1251");
        EXPECT_EQ(Box(d, "歌曲名1编辑框").text(), QStringLiteral("Typed"));
        // The expected text comes from DecodeLegacy rather than a literal, so it tracks whatever
        // the library maps each byte to.
        EXPECT_EQ(Box(d, "艺术家1编辑框").text(), Q(DecodeLegacy(kSjis, CodePage::Windows1251)));
        // In Windows-1251 both bytes map to letters, so the selector stays plain and its tooltip
        // stays empty.
        EXPECT_EQ(Box(d, "作曲家编辑框").text(), QStringLiteral("aЃЌb"));
        EXPECT_FALSE(ShowsRed(selector));
        EXPECT_TRUE(selector.toolTip().isEmpty());

        // 81 and 8D are unassigned in Windows-1252.
        Choose(selector, "Windows-1252");
        // Each undecodable byte becomes U+FFFD. The tooltip begins with the count of such bytes,
        // here 2.
        EXPECT_EQ(Box(d, "作曲家编辑框").text(), QStringLiteral("a\uFFFD\uFFFDb"));
        EXPECT_TRUE(ShowsRed(selector));
        EXPECT_TRUE(selector.toolTip().startsWith(QStringLiteral("2 个字节"))) << selector.toolTip().toStdString();

        // Going back to 自动 restores the first readings, and Update stays enabled after all the
        // switching.
        Choose(selector, "自动");
        EXPECT_FALSE(ShowsRed(selector));
        EXPECT_EQ(Box(d, "歌曲名2编辑框").text(), QStringLiteral("周杰倫"));
        EXPECT_EQ(Box(d, "艺术家1编辑框").text(), Q(DecodeLegacy(kSjis)));
        EXPECT_TRUE(Find<QPushButton>(d, "更新按钮").isEnabled());
    });
}

TEST_F(TagEditorCodePageTest, UpdateWritesRepairedTextsAsUnicodeAndId3v1InTheChosenCodePage)
{
    const std::string group = "\xC3\xF0\xF3\xEF\xEF\xE0 \xEA\xF0\xEE\xE2\xE8";  // Группа крови
    const std::string path =
        Make("kino.mp3", Tag23(Legacy("TIT2", group) + Unicode("TPE1", "Виктор Цой") +
                               Legacy("TALB", kKino)) +
                             kAudio + V1Block(kKino, "\xD6\xEE\xE9"));  // Цой
    Edit([&](QDialog& d) {
        // Windows-1251 is picked first so the legacy frames read correctly before Update writes
        // them.
        Choose(Combo(d, "传统编码组合框"), "Windows-1251");
        EXPECT_EQ(Box(d, "歌曲名2编辑框").text(), QStringLiteral("Группа крови"));
        EXPECT_EQ(Box(d, "专辑2编辑框").text(), QStringLiteral("Кино"));
        EXPECT_EQ(Box(d, "歌曲名1编辑框").text(), QStringLiteral("Кино"));
        Retype(Box(d, "专辑1编辑框"), QStringLiteral("Звезда"));
        Find<QPushButton>(d, "更新按钮").click();
    });
    // ID3v1 reports before ID3v2, and each reports exactly once.
    ASSERT_EQ(prompts.messages.size(), 2u);
    EXPECT_EQ(prompts.messages[0].text, QStringLiteral("ID3v1标签更新成功！"));
    EXPECT_EQ(prompts.messages[1].text, QStringLiteral("ID3v2标签更新成功！"));

    const std::string bytes = testutil::ReadFile(path);
    // ID3v2: the repaired texts are stored as UTF-16 and read the same in any code page.
    EXPECT_NE(bytes.find("\x01"s + EncodeUtf16WithBom("Группа крови")), std::string::npos);
    InputFile file;
    ASSERT_TRUE(file.open(path));
    TagRecord v2;
    ASSERT_TRUE(ReadId3v2(file, v2));
    EXPECT_EQ(v2.title, "Группа крови");
    EXPECT_EQ(v2.artist, "Виктор Цой");
    EXPECT_EQ(v2.album, "Кино");
    // ID3v1: Windows-1251 bytes, the typed album included.
    const std::string block = bytes.substr(bytes.size() - 128);
    EXPECT_EQ(block.substr(3, 4), kKino);
    EXPECT_EQ(block.substr(33, 3), "\xD6\xEE\xE9");
    // Six bytes of the typed album, then the slot's zero padding.
    EXPECT_EQ(block.substr(63, 7), "\xC7\xE2\xE5\xE7\xE4\xE0"s + '\0');
}

// The edit changes only the year. Every field left alone must keep its exact stored bytes, even
// where another encoding would also read the same text.
TEST_F(TagEditorCodePageTest, FieldsNotChangedKeepTheirStoredBytes)
{
    // 同学 in GBK (CD AC D1 A7) is also valid UTF-8; D0 B3 D0 B4 D0 B5 reads as UTF-8
    // "где" and would be stored differently in GBK or as Unicode.
    const std::string tongxue = "\xCD\xAC\xD1\xA7";
    const std::string gde = "\xD0\xB3\xD0\xB4\xD0\xB5";
    const std::string path = Make("same.mp3", Tag23(Legacy("TIT2", gde) + Legacy("TPE1", tongxue)) +
                                                  kAudio + V1Block(tongxue, gde));
    const std::string before = testutil::ReadFile(path);
    Edit([&](QDialog& d) {
        EXPECT_EQ(Box(d, "歌曲名1编辑框").text(), QStringLiteral("同学"));
        EXPECT_EQ(Box(d, "艺术家2编辑框").text(), QStringLiteral("同学"));
        EXPECT_EQ(Box(d, "歌曲名2编辑框").text(), QStringLiteral("где"));
        Retype(Box(d, "年代2编辑框"), QStringLiteral("1999"));
        Find<QPushButton>(d, "更新按钮").click();
    });
    ASSERT_EQ(prompts.messages.size(), 2u);
    const std::string after = testutil::ReadFile(path);
    // The whole ID3v1 block is byte-for-byte unchanged.
    EXPECT_EQ(after.substr(after.size() - 128), before.substr(before.size() - 128));
    EXPECT_NE(after.find(Frame("TIT2", "\0"s + gde)), std::string::npos);
    EXPECT_NE(after.find(Frame("TPE1", "\0"s + tongxue)), std::string::npos);
    // The newly typed year is written as a legacy frame with encoding byte 0.
    EXPECT_NE(after.find(Frame("TYER", "\0"s + "1999")), std::string::npos);
}

class TagTabCodePageTest : public WindowTest {
protected:
    // autoPreview makes the new-name column recompute as soon as the rule box or the selector
    // changes, so the cells below can be read right away.
    void SetUp() override
    {
        WindowTest::SetUp();
        state->settings.autoPreview = 1;
        ui().选择夹->setCurrentIndex(4);
    }
    void Make(const std::string& name, const std::string& bytes)
    {
        testutil::WriteFile(music.file(name), bytes);
        AddRows({name}, music.folder());
    }
    testutil::TempDir music;
};

TEST_F(TagTabCodePageTest, NamesFollowTheSelectorWhichConfigIniKeeps)
{
    auto& selector = *ui().标签编码组合框;
    EXPECT_EQ(ui().标签编码标签->text(), QStringLiteral("标签编码"));
    EXPECT_EQ(Items(selector), kItems);
    EXPECT_EQ(selector.currentText(), QStringLiteral("自动"));

    Make("a.mp3", kAudio + V1Block(kKino));
    Make("b.mp3", Tag23(Legacy("TIT2", kBig5)) + kAudio);
    Make("c.mp3", kAudio + V1Block("a\x81" "b"));
    // Under rule #2, column 1 shows each file's title followed by its extension.
    ui().MP3命名规则编辑框->setText(QStringLiteral("#2"));
    EXPECT_EQ(Cell(0, 1), QStringLiteral("疏眍.mp3"));
    EXPECT_EQ(Cell(1, 1), QStringLiteral("周杰倫.mp3"));
    EXPECT_FALSE(ShowsRed(selector));

    Choose(selector, "Windows-1251");
    // The choice reaches the settings as soon as the combo box changes, not only when the window
    // closes.
    EXPECT_EQ(state->settings.tagCodePage, CodePage::Windows1251);
    EXPECT_EQ(Cell(0, 1), QStringLiteral("Кино.mp3"));
    EXPECT_EQ(Cell(1, 1), Q(DecodeLegacy(kBig5, CodePage::Windows1251) + ".mp3"));
    EXPECT_FALSE(ShowsRed(selector));

    Choose(selector, "Windows-1252");
    // Byte 81 cannot be decoded in Windows-1252, so the tooltip counts 1.
    EXPECT_EQ(Cell(2, 1), QStringLiteral("a\uFFFDb.mp3"));
    EXPECT_TRUE(ShowsRed(selector));
    EXPECT_TRUE(selector.toolTip().startsWith(QStringLiteral("1 个字节")));

    Choose(selector, "Big5");
    EXPECT_EQ(Cell(1, 1), QStringLiteral("周杰倫.mp3"));
    // Closing the window writes config.ini, which must contain the key under its section exactly
    // as shown.
    window->close();
    EXPECT_NE(testutil::ReadFile(programDir.file("config.ini")).find("[MP3标签]\n传统编码=Big5\n"),
              std::string::npos);

    // A new window reads it back.
    Open();
    EXPECT_EQ(ui().标签编码组合框->currentText(), QStringLiteral("Big5"));
    EXPECT_EQ(state->settings.tagCodePage, CodePage::Big5);
}

TEST_F(TagTabCodePageTest, ConvertCommandRewritesSelectedFilesAndSaysHowMany)
{
    Make("big5.mp3", Tag23(Legacy("TIT2", kBig5) + Legacy("TPE2", kBig5)) + kAudio);
    Make("unicode.mp3", Tag23(Unicode("TIT2", "周杰倫")) + kAudio);
    Make("plain.mp3", kAudio);
    Make("notes.txt", Tag23(Legacy("TIT2", kBig5)) + kAudio);
    Make("other.mp3", Tag23(Legacy("TIT2", kBig5)) + kAudio);  // not selected
    Choose(*ui().标签编码组合框, "Big5");

    auto* view = guitest::ListView(*window);
    view->selectionModel()->clearSelection();
    for (int row : {0, 1, 2, 3})
        view->selectionModel()->select(view->model()->index(row, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // The action's enabled state and text follow the selection only after this refresh.
    window->list().UpdateContextMenu();
    ASSERT_TRUE(ui().批量转换动作->isEnabled());
    EXPECT_EQ(ui().批量转换动作->text(), QStringLiteral("批量转换为 Unicode"));
    ui().批量转换动作->trigger();

    ASSERT_EQ(prompts.messages.size(), 1u);
    // The counts cover three of the four selected rows. notes.txt is selected and holds a legacy
    // frame, but its bytes stay as written.
    EXPECT_EQ(prompts.messages[0].text, QStringLiteral("转换为 Unicode：1 个文件已转换，2 个无需转换，0 个失败。"));
    EXPECT_EQ(prompts.messages[0].flags, 64);
    const std::string converted = testutil::ReadFile(music.file("big5.mp3"));
    EXPECT_NE(converted.find(Frame("TPE2", "\x01"s + EncodeUtf16WithBom("周杰倫"))), std::string::npos);
    // The unselected row keeps its legacy frame even though it could be converted.
    EXPECT_EQ(testutil::ReadFile(music.file("other.mp3")), Tag23(Legacy("TIT2", kBig5)) + kAudio);
    EXPECT_EQ(testutil::ReadFile(music.file("notes.txt")), Tag23(Legacy("TIT2", kBig5)) + kAudio);

    // Now Unicode, the name reads the same in any code page.
    Choose(*ui().标签编码组合框, "Windows-1251");
    ui().MP3命名规则编辑框->setText(QStringLiteral("#2"));
    EXPECT_EQ(Cell(0, 1), QStringLiteral("周杰倫.mp3"));
}

// A file that cannot be converted is named in the summary with the reason, and stays as it was.
TEST_F(TagTabCodePageTest, ConvertCommandSaysWhyAFileFailed)
{
    const std::string legacy = Tag23(Legacy("TIT2", kBig5)) + kAudio;
    Make("a linked.mp3", legacy);
    Make("b gone.mp3", legacy);
    Make("c fine.mp3", legacy);
    // A second link gives "a linked.mp3" more than one hard link; "b gone.mp3" is deleted after
    // its row was listed.
    std::filesystem::create_hard_link(music.file("a linked.mp3"), music.file("other name"));
    std::filesystem::remove(music.file("b gone.mp3"));
    Choose(*ui().标签编码组合框, "Big5");

    auto* view = guitest::ListView(*window);
    view->selectionModel()->clearSelection();
    for (int row : {0, 1, 2})
        view->selectionModel()->select(view->model()->index(row, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    window->list().UpdateContextMenu();
    ui().批量转换动作->trigger();

    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].text,
              QStringLiteral("转换为 Unicode：1 个文件已转换，0 个无需转换，2 个失败。\n"
                             "a linked.mp3：文件有多个硬链接\nb gone.mp3：文件不存在"));
    // This flags value differs from the 64 used when nothing failed.
    EXPECT_EQ(prompts.messages[0].flags, 48);
    // Both names of the linked file still hold the original legacy bytes.
    EXPECT_EQ(testutil::ReadFile(music.file("a linked.mp3")), legacy);
    EXPECT_EQ(testutil::ReadFile(music.file("other name")), legacy);
    // One failure does not stop the others: the remaining file is still converted.
    EXPECT_NE(testutil::ReadFile(music.file("c fine.mp3")), legacy);
}

}  // namespace

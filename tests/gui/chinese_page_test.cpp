// The "中文转换" tab, driven by its controls' names: each tool's names in the list, the
// list's display of names that are not UTF-8, and the tag texts' conversion through the
// list's "标签简繁转换…" with its preview dialog.
#include <QCheckBox>
#include <QComboBox>
#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

#include <filesystem>
#include <functional>

#include "gui/GuiTestUtil.h"
#include "main/FileListModelUi.h"
#include "main/PreviewDriver.h"
#include "main/RulePanel.h"
#include "main/RuleTab.h"
#include "tags/TagFileRegistry.h"

using guitest::WindowTest;

namespace {

class ChinesePageTest : public WindowTest {
protected:
    // Looks each control up by its object name anywhere under the tab widget, so a test does not
    // depend on the page layout; a name that is not found fails the test with that name in the
    // message.
    template <typename W>
    W* Control(const char* name)
    {
        W* widget = ui().选择夹->findChild<W*>(QString::fromUtf8(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    void ShowTab() { ui().选择夹->setCurrentIndex(PageOfRuleTab(*ui().选择夹, RuleTab::Chinese)); }
    // Returns a copy of the model's new names, so each case compares a snapshot taken right after
    // its own ComputeNewNames call.
    std::vector<std::string> NewNames() { return files().newNames; }
};

// Four bytes that are not valid UTF-8; every tool except name repair is expected to leave this
// name exactly as it is.
const std::string kGbkNiHao = "\xC4\xE3\xBA\xC3";

TEST_F(ChinesePageTest, EachToolNamesTheRows)
{
    testutil::TempDir data;
    // The names cover simplified characters, two words split by a space, full-width letters and
    // brackets, and a name that is not UTF-8.
    const std::vector<std::string> names{"头发.mp3", "周杰伦 七里香.mp3", "ＡＢＣ（现场）.txt", kGbkNiHao + ".mp3"};
    for (const auto& name : names)
        testutil::WriteFile(data.file(name), "x");
    AddRows(names, data.folder());
    ShowTab();
    ASSERT_NE(PageOfRuleTab(*ui().选择夹, RuleTab::Chinese), -1);
    EXPECT_EQ(ui().选择夹->tabText(PageOfRuleTab(*ui().选择夹, RuleTab::Chinese)), QString::fromUtf8("中文转换"));

    // The cases run in order and each set() builds on the controls the earlier ones left; the
    // initials case, for example, still relies on the pinyin tool and the name-only scope chosen
    // in the case before it.
    const struct {
        const char* title;
        std::function<void()> set;
        std::vector<std::string> expected;
    } cases[] = {
        {"simplified to traditional, the tab's first state", [] {},
         {"頭髮.mp3", "周杰倫 七里香.mp3", "ＡＢＣ（現場）.txt", kGbkNiHao + ".mp3"}},
        {"Taiwan with phrases, name and extension",
         [this] {
             // The combo index is the enum value, so the combo's item order has to match the
             // ChineseConversion order.
             Control<QComboBox>("简繁转换组合框")->setCurrentIndex(static_cast<int>(ChineseConversion::S2TWP));
             Control<QRadioButton>("中文全部单选框")->click();
         },
         {"頭髮.mp3", "周杰倫 七里香.mp3", "ＡＢＣ（現場）.txt", kGbkNiHao + ".mp3"}},
        {"pinyin, no separator, each syllable capitalised",
         [this] {
             Control<QRadioButton>("拼音单选框")->click();
             Control<QRadioButton>("中文文件名单选框")->click();
             Control<QComboBox>("拼音分隔符组合框")->setCurrentIndex(1);
             Control<QComboBox>("拼音大小写组合框")->setCurrentIndex(1);
         },
         {"TouFa.mp3", "ZhouJieLun QiLiXiang.mp3", "ＡＢＣ（XianChang）.txt", kGbkNiHao + ".mp3"}},
        {"pinyin initials",
         [this] { Control<QComboBox>("拼音组合框")->setCurrentIndex(static_cast<int>(PinyinTones::Initials)); },
         {"TF.mp3", "ZJL QLX.mp3", "ＡＢＣ（XC）.txt", kGbkNiHao + ".mp3"}},
        {"half width with Chinese punctuation",
         [this] {
             // Half width turns the full-width letters and brackets into ASCII and leaves the
             // Chinese characters alone, as the third expected name shows.
             Control<QRadioButton>("全角半角单选框")->click();
             Control<QCheckBox>("中文标点选择框")->setChecked(true);
         },
         {"头发.mp3", "周杰伦 七里香.mp3", "ABC(现场).txt", kGbkNiHao + ".mp3"}},
        {"name repair", [this] { Control<QRadioButton>("文件名编码单选框")->click(); },
         {"头发.mp3", "周杰伦 七里香.mp3", "ＡＢＣ（现场）.txt", "你好.mp3"}},
        {"name repair, Big5 chosen: the GBK bytes do not read as Big5 Chinese",
         [this] { Control<QComboBox>("文件名编码组合框")->setCurrentIndex(static_cast<int>(CodePage::Big5)); },
         {"头发.mp3", "周杰伦 七里香.mp3", "ＡＢＣ（现场）.txt", "斕疑.mp3"}},
    };
    // SCOPED_TRACE tags any failure with the case title; the new names are computed here directly
    // for every row, so the check does not wait on an automatic preview.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        c.set();
        window->preview().ComputeNewNames(files().count());
        EXPECT_EQ(NewNames(), c.expected);
    }
    // The page reads the rule of the tool it shows, and the status line stays empty while
    // the libraries' data are there.
    EXPECT_TRUE(std::holds_alternative<NameCodePageOptions>(window->rulePanel().CurrentRule()));
    EXPECT_TRUE(Control<QLabel>("中文转换状态标签")->text().isEmpty());
}

TEST_F(ChinesePageTest, NamesThatAreNotUtf8ShowTheirBytesAndAreMarked)
{
    testutil::TempDir data;
    const std::string big5 = "\xA7\x41\xA6\x6E";
    const std::vector<std::string> names{"ok.txt", kGbkNiHao + ".mp3", big5 + ".mp3"};
    for (const auto& name : names)
        testutil::WriteFile(data.file(name), "x");
    AddRows(names, data.folder());
    auto& model = guitest::Model(*window);
    // An undecodable byte appears in the name column as a literal backslash-x escape rather than
    // as a replacement character, while bytes that are printable ASCII appear as themselves, as
    // the second row shows.
    EXPECT_EQ(Cell(1, 0), QStringLiteral("\\xC4\\xE3\\xBA\\xC3.mp3"));
    EXPECT_EQ(Cell(2, 0), QStringLiteral("\\xA7A\\xA6n.mp3"));
    EXPECT_FALSE(Cell(1, 0).contains(QChar(0xFFFD)));
    // Only the row that is not UTF-8 gets a tooltip, and its text colour differs from a plain
    // row's.
    EXPECT_FALSE(model.index(1, 0).data(Qt::ToolTipRole).toString().isEmpty());
    EXPECT_TRUE(model.index(0, 0).data(Qt::ToolTipRole).toString().isEmpty());
    EXPECT_NE(model.index(1, 0).data(Qt::ForegroundRole), model.index(0, 0).data(Qt::ForegroundRole));
}

TEST_F(ChinesePageTest, TagConversionIsPreviewedThenWritesOnlyChangedFields)
{
    testutil::TempDir data;
    const std::string path = data.file("song.mp3");
    // The tags are written to a copy in a temporary folder, so the shared test data is never
    // changed.
    std::filesystem::copy_file(std::string(TQ_TEST_DATA) + "/base.mp3", path);
    {
        auto file = TagFiles::Open(path);
        ASSERT_TRUE(file);
        TagRecord record;
        // Title and album hold traditional characters while the artist is ASCII, so the conversion
        // changes only two fields.
        record.title = "頭髮亂了";
        record.artist = "Jay Chou";
        record.album = "發展";
        ASSERT_TRUE(file->Write(TagKind::Id3v2, record, TagWrite{}));
    }
    AddRows({"song.mp3"}, data.folder());
    guitest::ListView(*window)->selectRow(0);

    QStringList shown;
    // The fake prompts run this script when the dialog is shown modally: it switches the direction
    // to T2S, collects each row's field (column 1) and new value (column 3), then presses write
    // and returns the dialog's result.
    prompts.modalScripts.push_back([&shown](QDialog& dialog) {
        auto* table = dialog.findChild<QTableWidget*>(QStringLiteral("标签变化表格"));
        auto* box = dialog.findChild<QComboBox*>(QStringLiteral("标签简繁转换组合框"));
        box->setCurrentIndex(static_cast<int>(ChineseConversion::T2S));
        for (int r = 0; r < table->rowCount(); ++r)
            shown << table->item(r, 1)->text() + QStringLiteral("=") + table->item(r, 3)->text();
        dialog.findChild<QPushButton*>(QStringLiteral("写入按钮"))->click();
        return dialog.result();
    });
    auto* action = window->findChild<QAction*>(QStringLiteral("标签简繁转换动作"));
    ASSERT_NE(action, nullptr);
    action->trigger();

    EXPECT_EQ(prompts.modalWindows, std::vector<QString>{QStringLiteral("标签简繁转换窗口")});
    // The artist is missing from the table because its text does not change under the conversion.
    EXPECT_EQ(shown, (QStringList{QString::fromUtf8("ID3v2 标题=头发乱了"), QString::fromUtf8("ID3v2 专辑=发展")}));
    const auto file = TagFiles::Open(path);
    const auto read = file->Read(TagKind::Id3v2);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->record.title, "头发乱了");
    EXPECT_EQ(read->record.album, "发展");
    // The unchanged field is read back as it was written.
    EXPECT_EQ(read->record.artist, "Jay Chou");
    ASSERT_FALSE(prompts.messages.empty());
    // The last message must report that one file was written.
    EXPECT_TRUE(prompts.messages.back().text.contains(QString::fromUtf8("1 个文件已写入")));
}

}  // namespace

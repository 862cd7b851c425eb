// What the list shows before and after a batch: no stale new names, conflict marks with
// their reasons, and the reason of every failed row.
#include <QTest>

#include "filterwindow/FilterWindow.h"
#include "gui/GuiTestUtil.h"
#include "main/FileListModelUi.h"
#include "main/ListController.h"
#include "ui_FilterWindow.h"

using guitest::WindowTest;
using testutil::TempDir;
using testutil::WriteFile;

namespace {

class PreviewMarksTest : public WindowTest {
protected:
    void MakeRows(std::initializer_list<const char*> names)
    {
        std::vector<std::string> rows;
        for (const char* n : names) {
            WriteFile(data.file(n), n);
            rows.emplace_back(n);
        }
        AddRows(rows, data.folder());
    }
    QVariant Data(int row, int column, int role)
    {
        return guitest::Model(*window).index(row, column).data(role);
    }
    QString Tip(int row, int column) { return Data(row, column, Qt::ToolTipRole).toString(); }
    // Replace tab: every `find` in the file name becomes `by`.
    void ReplaceRule(const QString& find, const QString& by)
    {
        ui().选择夹->setCurrentIndex(1);
        ui().查找内容编辑框->setText(find);
        ui().替换为编辑框->setText(by);
    }
    TempDir data;
};

TEST_F(PreviewMarksTest, RuleChangeWithPreviewOffEmptiesTheNewNames)
{
    MakeRows({"a.txt", "b.txt"});
    state->settings.autoPreview = 1;
    QTest::keyClicks(ui().文件名前缀编辑框, QStringLiteral("x"));
    ASSERT_EQ(Cell(0, 1), QStringLiteral("x0.txt"));

    state->settings.autoPreview = 0;
    QTest::keyClicks(ui().文件名前缀编辑框, QStringLiteral("y"));
    EXPECT_EQ(Cell(0, 1), QString());
    EXPECT_EQ(Cell(1, 1), QString());

    // A tab change does the same; the explicit preview still shows nothing while off.
    state->settings.autoPreview = 1;
    QTest::keyClicks(ui().文件名前缀编辑框, QStringLiteral("z"));
    ASSERT_EQ(Cell(1, 1), QStringLiteral("xyz1.txt"));
    state->settings.autoPreview = 0;
    ui().选择夹->setCurrentIndex(3);
    EXPECT_EQ(Cell(1, 1), QString());
}

TEST_F(PreviewMarksTest, ProgressPaneCountsTheConflictingRows)
{
    state->settings.autoPreview = 1;
    MakeRows({"a1.txt", "a11.txt", "a111.txt", "b.txt"});
    // "1" → "": three rows want "a.txt"; two of them are marked.
    ReplaceRule(QStringLiteral("1"), QString());
    ASSERT_EQ(Cell(2, 1), QStringLiteral("a.txt"));
    EXPECT_EQ(Pane(1), QString::fromUtf8("冲突 2 行"));
    // A toolbar command ends with the count still there while the marks are.
    guitest::ToolbarButton(*window, 4)->trigger();
    EXPECT_EQ(Pane(1), QString::fromUtf8("冲突 2 行"));
    // "1" → "z": every name differs, nothing is marked, the pane is empty.
    ui().替换为编辑框->setText(QStringLiteral("z"));
    EXPECT_EQ(Pane(1), QString());
    ui().替换为编辑框->setText(QString());
    ASSERT_EQ(Pane(1), QString::fromUtf8("冲突 2 行"));
    ui().清空列表动作->trigger();
    EXPECT_EQ(Pane(1), QString());
}

TEST_F(PreviewMarksTest, RemovedRowsRenumberTheRest)
{
    MakeRows({"a.txt", "b.mp3", "c.txt"});
    state->settings.autoPreview = 1;
    QTest::keyClicks(ui().文件名前缀编辑框, QStringLiteral("n"));
    ASSERT_EQ(Cell(2, 1), QStringLiteral("n2.txt"));

    // Keep only the ".txt" rows through the filter window: c.txt is now the second row.
    prompts.modalScripts.push_back([](QDialog& dialog) {
        auto& f = static_cast<FilterWindow&>(dialog).ui();
        f.操作方式组合框->setCurrentIndex(1);
        f.扩展名组合框->setEditText(QStringLiteral("txt"));
        f.确定按钮->click();
        return dialog.result();
    });
    ui().过滤动作->trigger();
    ASSERT_EQ(files().count(), 2);
    EXPECT_EQ(Cell(1, 0), QStringLiteral("c.txt"));
    EXPECT_EQ(Cell(1, 1), QStringLiteral("n1.txt"));

    // Removing a selected row with preview off empties the names instead.
    state->settings.autoPreview = 0;
    guitest::ListView(*window)->selectRow(0);
    window->list().RemoveSelectedRows();
    ASSERT_EQ(files().count(), 1);
    EXPECT_EQ(Cell(0, 1), QString());
}

TEST_F(PreviewMarksTest, ConflictsAreColouredAndExplained)
{
    MakeRows({"a.txt", "b.txt", "c.txt"});
    state->settings.autoPreview = 1;
    state->settings.previewAll = 1;
    ReplaceRule(QStringLiteral("a"), QStringLiteral("b"));  // a.txt -> b.txt, which stays
    EXPECT_EQ(Cell(0, 1), QStringLiteral("b.txt"));
    EXPECT_EQ(Tip(0, 1), QString::fromUtf8("目标已存在（第 2 行的文件）"));
    EXPECT_EQ(Data(0, 1, Qt::ForegroundRole).value<QColor>(), guitest::Model(*window).markColour());
    EXPECT_NE(guitest::Model(*window).markColour(),
              guitest::ListView(*window)->palette().color(QPalette::Text));
    // The row that keeps the name names the row that wants it, unmarked itself.
    EXPECT_EQ(Tip(1, 1), QString::fromUtf8("第 1 行的新文件名与此相同"));
    EXPECT_FALSE(Data(1, 1, Qt::ForegroundRole).isValid());
    EXPECT_FALSE(Data(2, 1, Qt::ForegroundRole).isValid());
    EXPECT_FALSE(Data(2, 1, Qt::ToolTipRole).isValid());
    // The mark is colour and tool tip only: the texts stay.
    EXPECT_EQ(Cell(0, 3), QString());

    ReplaceRule(QStringLiteral("c"), QStringLiteral("AC/DC"));
    EXPECT_EQ(Tip(2, 1), QString::fromUtf8("文件名不能包含“/”"));
    EXPECT_FALSE(Data(0, 1, Qt::ToolTipRole).isValid());
}

TEST_F(PreviewMarksTest, FailedRowsTellWhyAfterTheBatch)
{
    MakeRows({"a.txt", "b.txt", "c.txt"});
    ReplaceRule(QStringLiteral("a"), QStringLiteral("b"));
    guitest::ToolbarButton(*window, 5)->trigger();
    EXPECT_EQ(Cell(0, 3), QString::fromUtf8("更名失败"));
    EXPECT_EQ(Tip(0, 3), QString::fromUtf8("目标已存在"));
    EXPECT_EQ(Cell(1, 3), QString::fromUtf8("未改变"));  // its new name was its name
    EXPECT_FALSE(Data(1, 3, Qt::ToolTipRole).isValid());
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].text,
              QString::fromUtf8("文件总数：3 个文件\r\n\r\n2 个文件更名成功！\r\n1 个文件更名失败！"));
}

TEST_F(PreviewMarksTest, OrderedOptionReachesAShiftAndItsMarksFollowTheOrder)
{
    MakeRows({"1.txt", "2.txt", "3.txt"});
    state->settings.autoPreview = 1;
    state->settings.previewAll = 1;
    ui().起始量编辑框->setText(QStringLiteral("2"));  // 1, 2, 3 -> 2, 3, 4
    ASSERT_EQ(Cell(0, 1), QStringLiteral("2.txt"));
    // In row order each of the first two rows wants the name the next row still holds.
    EXPECT_EQ(Tip(0, 1), QString::fromUtf8("目标已存在（第 2 行的文件）"));
    EXPECT_EQ(Tip(1, 1), QString::fromUtf8("目标已存在（第 3 行的文件）\n第 1 行的新文件名与此相同"));
    EXPECT_EQ(Tip(2, 1), QString::fromUtf8("第 2 行的新文件名与此相同"));

    state->settings.orderedRename = 1;
    guitest::ToolbarButton(*window, 4)->trigger();
    for (int r = 0; r < 3; ++r)
        EXPECT_FALSE(Data(r, 1, Qt::ToolTipRole).isValid()) << r;

    guitest::ToolbarButton(*window, 5)->trigger();
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].text, QString::fromUtf8("文件更名完毕！"));
    EXPECT_EQ(testutil::ReadFile(data.file("2.txt")), "1.txt");
    EXPECT_EQ(testutil::ReadFile(data.file("4.txt")), "3.txt");

    guitest::ToolbarButton(*window, 3)->trigger();  // "Yes"
    EXPECT_EQ(prompts.messages.back().text, QString::fromUtf8("上一次的操作已经成功撤消！"));
    EXPECT_EQ(testutil::ReadFile(data.file("1.txt")), "1.txt");
    EXPECT_EQ(testutil::ReadFile(data.file("3.txt")), "3.txt");
    EXPECT_FALSE(testutil::Exists(data.file("4.txt")));
}

}  // namespace

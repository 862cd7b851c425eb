// The rule panel driven by control names: previews on every change, the preview count,
// the clear button, the mirrored insertion text and the scope groups.
#include <QSignalSpy>
#include <QTest>

#include "main/ListController.h"
#include "gui/GuiTestUtil.h"
#include "main/RulePanel.h"
#include "main/PreviewDriver.h"

using guitest::WindowTest;

namespace {

// Automatic preview is on and the preview count is 10. The row counts and blank cells below are
// worked out from these two values.
class RulePanelTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // Set after WindowTest::SetUp so these values override whatever the base leaves.
        state->settings.autoPreview = 1;
        state->settings.previewCount = 10;
    }
    // Adds n rows named f0.txt to f{n-1}.txt under "/x/"; for example, n = 3 gives f0.txt, f1.txt
    // and f2.txt.
    void AddNumbered(int n)
    {
        std::vector<std::string> names;
        for (int r = 0; r < n; ++r)
            names.push_back("f" + std::to_string(r) + ".txt");
        AddRows(names, "/x/");
    }
    // The WindowText colour is what the scope tests read to tell a greyed group from an active
    // one.
    QColor Colour(QWidget* w) { return w->palette().color(QPalette::WindowText); }
};

TEST_F(RulePanelTest, TypingPreviewsLeadingRows)
{
    AddRows({"a.txt", "b.txt", "c.txt"}, "/x/");
    // With an empty name box the numbering rule writes prefix + row number + the old extension,
    // starting at 0: a.txt becomes P0.txt and c.txt becomes P2.txt.
    QTest::keyClicks(ui().文件名前缀编辑框, QStringLiteral("P"));
    EXPECT_EQ(Cell(0, 1), QStringLiteral("P0.txt"));
    EXPECT_EQ(Cell(2, 1), QStringLiteral("P2.txt"));

    // Page 3 is hard-coded as the letter-case tab.
    ui().选择夹->setCurrentIndex(3);  // letter case: all capitals by default
    EXPECT_EQ(Cell(1, 1), QStringLiteral("B.TXT"));
    ui().文件名全部小写单选框->click();
    ui().扩展名首字母大写单选框->click();
    // The name goes to lower case and the extension gets a capital first letter: b.txt becomes
    // b.Txt.
    EXPECT_EQ(Cell(1, 1), QStringLiteral("b.Txt"));

    // Page 1 is the replace tab. "A" matches the "a" of a.txt only while matching ignores case, so
    // ticking the case box restores the name.
    ui().选择夹->setCurrentIndex(1);
    QTest::keyClicks(ui().查找内容编辑框, QStringLiteral("A"));
    QTest::keyClicks(ui().替换为编辑框, QStringLiteral("zz"));
    EXPECT_EQ(Cell(0, 1), QStringLiteral("zz.txt"));
    ui().区分大小写选择框->click();
    EXPECT_EQ(Cell(0, 1), QStringLiteral("a.txt"));
}

TEST_F(RulePanelTest, WithAutomaticPreviewOffOnlyThePreviewCommandsShowNewNames)
{
    AddNumbered(25);
    // Switched off after SetUp, so the automatic preview it enabled is no longer in effect.
    state->settings.autoPreview = 0;
    QSignalSpy previews(window.get(), &MainWindow::previewRan);
    const QString hint = QString::fromUtf8("按“预览”查看新文件名");
    // The toolbar's and the context menu's 预览 each show every row, past the preview
    // count; typing only says that the names wait for them.
    struct Case {
        QAction* command;
        const char* typed;
        const char* lastRowName;
    };
    // ToolbarButton(*window, 4) is the toolbar command under test. Both commands preview all 25
    // rows, past the count of 10. The name box holds "n" for the first case and "nm" for the
    // second, so row 24 reads n24.txt and then nm24.txt.
    for (const Case c : {Case{guitest::ToolbarButton(*window, 4), "n", "n24.txt"},
                         Case{ui().预览动作, "m", "nm24.txt"}}) {
        previews.clear();
        QTest::keyClicks(ui().文件名编辑框, QString::fromUtf8(c.typed));
        // Typing alone runs no preview: the first cell stays blank and pane 1 shows the hint.
        EXPECT_EQ(previews.count(), 0) << c.typed;
        EXPECT_EQ(Cell(0, 1), QString()) << c.typed;
        EXPECT_EQ(Pane(1), hint) << c.typed;
        c.command->trigger();
        EXPECT_EQ(previews.count(), 1) << c.typed;
        EXPECT_EQ(Cell(24, 1), QString::fromUtf8(c.lastRowName)) << c.typed;
        EXPECT_NE(Pane(1), hint) << c.typed;
    }
    // A change of tab is a change of the rule: the names shown are emptied again.
    ui().选择夹->setCurrentIndex(2);
    // The tab change blanks row 24 again without running a preview, so the count stays at 1.
    EXPECT_EQ(Cell(24, 1), QString());
    EXPECT_EQ(Pane(1), hint);
    EXPECT_EQ(previews.count(), 1);
}

TEST_F(RulePanelTest, PreviewCountLimitsRowsAndBlanksStaleCells)
{
    AddNumbered(25);
    // With an empty name box row 24's new name is just its number and extension.
    guitest::ToolbarButton(*window, 4)->trigger();  // all rows
    EXPECT_EQ(Cell(24, 1), QStringLiteral("24.txt"));
    // Only the first 10 rows are previewed. Rows 10 to 24, filled by the earlier full preview,
    // must be blanked, not left stale.
    QTest::keyClicks(ui().文件名编辑框, QStringLiteral("n"));
    EXPECT_EQ(Cell(9, 1), QStringLiteral("n9.txt"));
    for (int r = 10; r < 25; ++r)
        EXPECT_EQ(Cell(r, 1), QString()) << r;

    // previewAll takes over from the count, so row 24 is filled again.
    state->settings.previewAll = 1;
    QTest::keyClicks(ui().文件名编辑框, QStringLiteral("m"));
    EXPECT_EQ(Cell(24, 1), QStringLiteral("nm24.txt"));

    state->settings.previewAll = 0;
    state->settings.previewCount = -5;  // from a hand-edited config.ini: like 0
    // With a count at or below zero no row is previewed, so both first and last cells are blank.
    QTest::keyClicks(ui().文件名编辑框, QStringLiteral("x"));
    EXPECT_EQ(Cell(0, 1), QString());
    EXPECT_EQ(Cell(24, 1), QString());
}

TEST_F(RulePanelTest, ClearEmptiesNineBoxesAndPreviewsOnce)
{
    AddRows({"a.txt"}, "/x/");
    auto& u = ui();
    // The whole-name scope enables both groups, so every box below can be filled.
    u.常规全部单选框->click();
    for (QLineEdit* box : std::initializer_list<QLineEdit*>{u.文件名前缀编辑框, u.文件名编辑框, u.文件名后缀编辑框, u.扩展名前缀编辑框,
                           u.新扩展名编辑框, u.扩展名后缀编辑框})
        box->setText(QStringLiteral("q"));
    u.增量编辑框->setText(QStringLiteral("3"));
    u.起始量编辑框->setText(QStringLiteral("7"));
    QSignalSpy previews(window.get(), &MainWindow::previewRan);
    // The nine boxes change in one click, yet only one preview runs.
    u.常规清空按钮->click();
    EXPECT_EQ(previews.count(), 1);
    // The nine boxes cleared include both digit boxes and the start box; the step box is not among
    // them and keeps its 3.
    for (QLineEdit* box : std::initializer_list<QLineEdit*>{u.文件名前缀编辑框, u.文件名编辑框, u.文件名位数调节编辑框, u.文件名后缀编辑框,
                           u.扩展名前缀编辑框, u.新扩展名编辑框, u.扩展名位数调节编辑框, u.扩展名后缀编辑框,
                           u.起始量编辑框})
        EXPECT_EQ(box->text(), QString()) << box->objectName().toStdString();
    EXPECT_EQ(u.增量编辑框->text(), QStringLiteral("3"));
    // Clearing does not touch the automatic preview setting.
    EXPECT_EQ(state->settings.autoPreview, 1);
    // Every extension box empty: no extension; the start box empty counts as 0.
    EXPECT_EQ(Cell(0, 1), QStringLiteral("0"));

    // Clearing boxes that are already empty still previews exactly once.
    previews.clear();
    // A second click changes no text, yet it still previews exactly once.
    u.常规清空按钮->click();
    EXPECT_EQ(previews.count(), 1);
}

TEST_F(RulePanelTest, KeepConsistentMirrorsTheInsertionText)
{
    AddRows({"abc.txt"}, "/x/");
    auto& u = ui();
    // Page 2 is the insert tab. Choosing "at the end" for both parts makes the position boxes
    // irrelevant and disables the name's position box.
    u.选择夹->setCurrentIndex(2);
    u.插入文件名尾单选框->click();
    u.插入扩展名尾单选框->click();
    EXPECT_FALSE(u.插入文件名位置编辑框->isEnabled());
    u.插入到扩展名的字符编辑框->setText(QStringLiteral("old"));

    QSignalSpy previews(window.get(), &MainWindow::previewRan);
    // Ticking the box disables the extension's text box, empties its "old" text, greys its label
    // to 128,128,128 and previews once.
    u.保持一致选择框->click();
    EXPECT_FALSE(u.插入到扩展名的字符编辑框->isEnabled());
    EXPECT_EQ(u.插入到扩展名的字符编辑框->text(), QString());
    EXPECT_EQ(u.插入扩展名标签->palette().color(QPalette::WindowText), QColor(128, 128, 128));
    EXPECT_EQ(previews.count(), 1);

    previews.clear();
    // The typed X is copied into the extension box. abc + X, then ".", then txt + X gives
    // abcX.txtX.
    QTest::keyClicks(u.插入到文件名的字符编辑框, QStringLiteral("X"));
    EXPECT_EQ(u.插入到扩展名的字符编辑框->text(), QStringLiteral("X"));
    EXPECT_EQ(previews.count(), 2);  // the extension box's change, then the name box's own
    EXPECT_EQ(Cell(0, 1), QStringLiteral("abcX.txtX"));

    previews.clear();
    // Unticking re-enables the extension box, keeps its X and runs no preview; later typing no
    // longer reaches it, so Y lands only in the name.
    u.保持一致选择框->click();
    EXPECT_TRUE(u.插入到扩展名的字符编辑框->isEnabled());
    EXPECT_EQ(u.插入到扩展名的字符编辑框->text(), QStringLiteral("X"));
    EXPECT_EQ(previews.count(), 0);
    QTest::keyClicks(u.插入到文件名的字符编辑框, QStringLiteral("Y"));
    EXPECT_EQ(u.插入到扩展名的字符编辑框->text(), QStringLiteral("X"));
    EXPECT_EQ(Cell(0, 1), QStringLiteral("abcXY.txtX"));
}

TEST_F(RulePanelTest, ScopeButtonsSwitchGroups)
{
    auto& u = ui();
    const QColor grey(128, 128, 128), black(0, 0, 0);
    // The extension group starts grey, which means the tab opens in the name-only scope.
    EXPECT_EQ(Colour(u.扩展名分组框), grey);
    EXPECT_EQ(Colour(u.新扩展名标签), grey);
    // Extension scope disables the name controls and greys the name group's labels.
    u.常规扩展名单选框->click();
    EXPECT_FALSE(u.文件名前缀编辑框->isEnabled());
    EXPECT_TRUE(u.新扩展名编辑框->isEnabled());
    EXPECT_EQ(Colour(u.文件名分组框), grey);
    EXPECT_EQ(Colour(u.后缀1标签), grey);
    EXPECT_EQ(Colour(u.扩展名分组框), black);
    u.常规全部单选框->click();
    EXPECT_TRUE(u.文件名前缀编辑框->isEnabled());
    EXPECT_TRUE(u.扩展名后缀编辑框->isEnabled());
    EXPECT_EQ(Colour(u.文件名分组框), black);
    // In name scope the extension digit box is disabled, while start and step stay enabled.
    u.常规文件名单选框->click();
    EXPECT_FALSE(u.扩展名位数调节编辑框->isEnabled());
    EXPECT_TRUE(u.起始量编辑框->isEnabled());
    EXPECT_TRUE(u.增量编辑框->isEnabled());
}

TEST_F(RulePanelTest, NextPreviewClearsRenameMarks)
{
    AddRows({"a.txt", "b.txt"}, "/x/");
    // The marks are set by hand, as if a rename had just run with one success and one failure.
    files().renameStates = {RenameState::Renamed, RenameState::RenameFailed};
    files().stateIcons = {StateIcon::Ok, StateIcon::Failed};
    // The preview this typing triggers clears column 3 and the icons. Row 1's name becomes its
    // number 1 followed by the suffix s.
    QTest::keyClicks(ui().文件名后缀编辑框, QStringLiteral("s"));
    EXPECT_EQ(Cell(0, 3), QString());
    EXPECT_EQ(Cell(1, 3), QString());
    EXPECT_EQ(files().stateIcons[1], StateIcon::None);
    EXPECT_EQ(Cell(1, 1), QStringLiteral("1s.txt"));
}

TEST_F(RulePanelTest, SpinBoxStepsWithinItsRange)
{
    // Up and Down keys on the digit box step its text.
    auto* box = qobject_cast<QLineEdit*>(ui().文件名位数调节编辑框);
    box->setText(QStringLiteral("254"));
    QTest::keyClick(box, Qt::Key_Up);
    QTest::keyClick(box, Qt::Key_Up);
    // 254 stepped up twice stops at 255, and 1 stepped down stays at 1: stepping clamps at both
    // ends.
    EXPECT_EQ(box->text(), QStringLiteral("255"));
    box->setText(QStringLiteral("1"));
    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_EQ(box->text(), QStringLiteral("1"));
}

}  // namespace

// The main window as a frame: caption, toolbar, status bar, resize rule, list keys,
// context menu and the config file written at close.
#include <QMenu>
#include <QStatusBar>
#include <QTest>

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

#include "main/ListController.h"
#include "gui/GuiTestUtil.h"
#include "main/RuleTab.h"

using guitest::WindowTest;

namespace {

// Fixture for the main window as a whole. The window, ui(), files(), AddRows, Cell, Pane, prompts,
// state and programDir used below are inherited from WindowTest. The helpers here only set or read
// the list view's selection.
class MainWindowTest : public WindowTest {
protected:
    // Clears the selection first, so the rows given become the whole selection and an empty list
    // deselects everything. Each row is selected through its column 0 index with the Rows flag, so
    // every cell of that row is selected.
    void Select(std::initializer_list<int> rows)
    {
        auto* selection = guitest::ListView(*window)->selectionModel();
        selection->clearSelection();
        for (int r : rows)
            selection->select(guitest::Model(*window).index(r, 0),
                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // selectedRows counts whole rows rather than cells, so a fully selected five-column row counts
    // once.
    int SelectedCount() { return guitest::ListView(*window)->selectionModel()->selectedRows().size(); }
};

TEST_F(MainWindowTest, StartsWithCaptionDisabledButtonsAndDefaultStatus)
{
    EXPECT_EQ(window->windowTitle(), QString::fromUtf8("Tavrel-Quillon V2.0"));
    // With no rows, buttons 3, 4 and 5 are expected off. Streaming the index names the failing
    // button.
    for (int button : {3, 4, 5})
        EXPECT_FALSE(guitest::ToolbarButton(*window, button)->isEnabled()) << button;
    for (int button : {0, 1, 7})
        EXPECT_TRUE(guitest::ToolbarButton(*window, button)->isEnabled()) << button;
    // Pane 0 holds the file count and pane 2 the automatic preview state.
    EXPECT_EQ(Pane(0), QString::fromUtf8("0个文件"));
    EXPECT_EQ(Pane(2), QString::fromUtf8("自动预览－关"));
    // The form's five tabs first; the tabs built in code follow them.
    for (int page = 0; page < 5; ++page)
        EXPECT_EQ(RuleTabOfPage(*ui().选择夹, page), static_cast<RuleTab>(page)) << page;
    EXPECT_EQ(ui().选择夹->tabText(4), QString::fromUtf8("MP3标签命名"));
    EXPECT_EQ(ui().选择夹->tabText(5), QString::fromUtf8("组合规则"));
    // Columns seen across these tests: 0 old name, 1 new name, 2 folder, 3 rename state, and 4 the
    // MP3 tag state checked next.
    EXPECT_EQ(guitest::Model(*window).columnCount(), 5);
    EXPECT_EQ(guitest::Model(*window).headerData(4, Qt::Horizontal, Qt::DisplayRole).toString(),
              QString::fromUtf8("MP3标签状态"));
    // The context menu's own menuAction is hidden, so the menu shows no entry of its own.
    EXPECT_FALSE(ui().右键菜单->menuAction()->isVisible());
    // The extension group starts switched off to match the checked scope.
    EXPECT_FALSE(ui().新扩展名编辑框->isEnabled());
    EXPECT_TRUE(ui().文件名前缀编辑框->isEnabled());
}

TEST_F(MainWindowTest, ResizeKeepsMinimumAndResizesTabsAndList)
{
    // The minimum is the design size 598 × 378, or more where the desktop's font makes the
    // rule panel's controls need more.
    const int minW = window->minimumWidth(), minH = window->minimumHeight();
    // The minimum is read from the window rather than hard-coded, because the font can raise it
    // above the design size.
    EXPECT_GE(minW, 598);
    EXPECT_GE(minH, 378);
    // The size asked for and the size the window must end up with once its minimum clamps it.
    struct Case {
        int w, h, expectW, expectH;
    };
    // Example: 500 × 300 is below both minima and becomes minW × minH. 500 × (minH + 222) clamps
    // only the width. (minW + 302) × 300 clamps only the height.
    for (const Case c : {Case{500, 300, minW, minH}, Case{500, minH + 222, minW, minH + 222},
                         Case{minW + 302, 300, minW + 302, minH}}) {
        window->resize(c.w, c.h);
        // Lets the pending resize and layout events run before anything is measured.
        QCoreApplication::processEvents();
        EXPECT_EQ(window->width(), c.expectW) << c.w << "x" << c.h;
        EXPECT_EQ(window->height(), c.expectH) << c.w << "x" << c.h;
        // The tab widget and the list each stay 8 pixels narrower than the window; at minW + 302
        // both are minW + 294 wide.
        EXPECT_EQ(ui().选择夹->width(), c.expectW - 8);
        EXPECT_EQ(guitest::ListView(*window)->width(), c.expectW - 8);
        // The list reaches down to the status bar: no blank strip between them.
        auto* list = guitest::ListView(*window);
        // Maps the list's bottom edge into window coordinates so it can be compared with the
        // status bar's y.
        const int listBottom = list->mapTo(window.get(), QPoint(0, list->height())).y();
        EXPECT_EQ(listBottom, window->statusBar()->y()) << c.w << "x" << c.h;
        // The list must take the height above a fixed band, so it grows with the window.
        EXPECT_GT(list->height(), c.expectH - 226) << c.w << "x" << c.h;
    }
}

TEST_F(MainWindowTest, DeleteKeyRemovesSelectedRowsWithTheirCells)
{
    AddRows({"a.txt", "b.txt", "c.txt", "d.txt"}, "/x/");
    // Gives every row a shown new name and a distinct rename state, so the test can tell that the
    // surviving rows keep their own cells.
    for (int r = 0; r < 4; ++r) {
        files().newNames[r] = "new" + std::to_string(r);
        files().SetShownNew(r, true);
        // States run 1 to 4 by row. c.txt, at row 2, gets state 3, which it still shows as 撤消成功
        // after moving up to row 1.
        files().renameStates[r] = static_cast<RenameState>(1 + r);
    }
    Select({1, 3});
    // Delete is pressed with Shift held and still removes rows 1 and 3.
    QTest::keyClick(guitest::ListView(*window), Qt::Key_Delete, Qt::ShiftModifier);
    ASSERT_EQ(files().count(), 2);
    EXPECT_EQ(Cell(0, 0), QStringLiteral("a.txt"));
    EXPECT_EQ(Cell(1, 0), QStringLiteral("c.txt"));
    EXPECT_EQ(Cell(1, 3), QString::fromUtf8("撤消成功"));
    // The remaining rows' new names may differ now (a numbering rule counts rows): with
    // automatic preview off they are emptied rather than left stale.
    EXPECT_EQ(Cell(1, 1), QString());
    // The model's row count must agree with the file store's count.
    EXPECT_EQ(guitest::Model(*window).rowCount(), 2);
    EXPECT_EQ(Pane(0), QString::fromUtf8("2个文件"));
    // Button 5 stays on because rows remain.
    EXPECT_TRUE(guitest::ToolbarButton(*window, 5)->isEnabled());
}

TEST_F(MainWindowTest, RemovingEveryRowDisablesBatchButtons)
{
    AddRows({"a.txt", "b.txt"}, "/x/");
    // Button 3 is turned on by hand first, so the check below shows that removal turns it off.
    guitest::ToolbarButton(*window, 3)->setEnabled(true);
    Select({0, 1});
    // Calls the removal directly rather than through a key.
    window->list().RemoveSelectedRows();
    EXPECT_EQ(files().count(), 0);
    for (int button : {3, 4, 5})
        EXPECT_FALSE(guitest::ToolbarButton(*window, button)->isEnabled()) << button;
}

TEST_F(MainWindowTest, CtrlASelectsAllButCtrlShiftADoesNot)
{
    AddRows({"a.txt", "b.txt", "c.txt"}, "/x/");
    Select({});
    // Only plain Ctrl+A selects everything. With Shift added, nothing is selected.
    QTest::keyClick(guitest::ListView(*window), Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(SelectedCount(), 0);
    QTest::keyClick(guitest::ListView(*window), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(SelectedCount(), 3);
    Select({});
    ui().全选动作->trigger();
    EXPECT_EQ(SelectedCount(), 3);
}

TEST_F(MainWindowTest, ContextMenuEnablingFollowsRowsSelectionAndTab)
{
    auto& u = ui();
    // Enabled states are checked as they stand after each UpdateContextMenu call, which is why the
    // test calls it again after every change.
    window->list().UpdateContextMenu();
    for (QAction* a : {u.删除选择的项目动作, u.MP3标签信息动作, u.清空列表动作, u.全选动作,
                       u.过滤动作, u.预览动作, u.删除无MP3标签项目动作})
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    EXPECT_TRUE(u.添加整个目录动作->isEnabled());
    EXPECT_TRUE(u.加入文件动作->isEnabled());

    AddRows({"a.mp3", "b.txt"}, "/x/");
    window->list().UpdateContextMenu();
    // Rows exist but none is selected, and tab 4 is not current. Removing the selection and
    // removing untagged rows stay off, while clearing the list is on.
    EXPECT_FALSE(u.删除选择的项目动作->isEnabled());
    EXPECT_TRUE(u.清空列表动作->isEnabled());
    EXPECT_FALSE(u.删除无MP3标签项目动作->isEnabled());

    Select({1});
    // Tab 4 is the MP3 tag tab, going by its text checked earlier. With it current and a row
    // selected, the MP3 items turn on even though the selected row is b.txt.
    u.选择夹->setCurrentIndex(4);
    window->list().UpdateContextMenu();
    EXPECT_TRUE(u.删除选择的项目动作->isEnabled());
    EXPECT_TRUE(u.MP3标签信息动作->isEnabled());
    EXPECT_TRUE(u.删除无MP3标签项目动作->isEnabled());
}

TEST_F(MainWindowTest, ClearAndRemoveUntaggedRows)
{
    AddRows({"a.mp3", "b.mp3", "c.txt", "d.mp3", "e.mp3"}, "/x/");
    // Both NoTag and NoFormat count as untagged. Rows 0, 2 and 3 go, and b.mp3 and e.mp3 stay in
    // their order.
    files().tagStates[0] = TagState::NoTag;
    files().tagStates[2] = TagState::NoFormat;
    files().tagStates[3] = TagState::NoTag;
    window->list().RemoveUntaggedRows();
    ASSERT_EQ(files().count(), 2);
    EXPECT_EQ(Cell(0, 0), QStringLiteral("b.mp3"));
    EXPECT_EQ(Cell(1, 0), QStringLiteral("e.mp3"));

    // Button 3 is turned on by hand so that clearing the list is seen to turn it off.
    guitest::ToolbarButton(*window, 3)->setEnabled(true);
    ui().清空列表动作->trigger();
    EXPECT_EQ(guitest::Model(*window).rowCount(), 0);
    EXPECT_EQ(Pane(0), QString::fromUtf8("0个文件"));
    for (int button : {3, 4, 5})
        EXPECT_FALSE(guitest::ToolbarButton(*window, button)->isEnabled()) << button;
}

TEST_F(MainWindowTest, RefreshRowsBlanksStaleNamesAndRenameStates)
{
    std::vector<std::string> names;
    for (int r = 0; r < 25; ++r)
        names.push_back("f" + std::to_string(r) + ".txt");
    AddRows(names, "/x/");
    for (int r = 0; r < 25; ++r)
        files().newNames[r] = "n" + std::to_string(r);
    // First shows a new name in every one of the 25 rows, so the later partial refresh has stale
    // cells to blank.
    window->list().RefreshRows(RefreshFlags::NewNames, 0, 24);
    files().renameStates[0] = RenameState::Renamed;
    files().stateIcons[0] = StateIcon::Ok;
    files().renameStates[20] = RenameState::RenameFailed;
    files().stateIcons[20] = StateIcon::Failed;

    // Refreshing only rows 0 to 9 blanks the names shown in rows 10 to 24, so row 9 keeps "n9".
    // Row 20's state text and icon are cleared as well.
    window->list().RefreshRows(RefreshFlags::NewNames, 0, 9);
    EXPECT_EQ(Cell(9, 1), QStringLiteral("n9"));
    for (int r = 10; r < 25; ++r)
        EXPECT_EQ(Cell(r, 1), QString()) << r;
    EXPECT_EQ(Cell(20, 3), QString());
    EXPECT_EQ(files().stateIcons[20], StateIcon::None);
    // Row 0 lies inside the refreshed range, yet its Ok icon, set only in the store, is not shown
    // after a NewNames refresh.
    EXPECT_FALSE(guitest::Model(*window).index(0, 3).data(Qt::DecorationRole).isValid());
}

TEST_F(MainWindowTest, RefreshRowsStopsBlankingAtFirstEmptyCell)
{
    AddRows({"a", "b", "c", "d", "e"}, "/x/");
    files().newNames = {"1", "2", "", "4", "5"};
    files().shownNew = {1, 1, 0, 1, 1};
    // A last row of -1 refreshes no row, so blanking starts at row 0. Rows 0 and 1 go blank, and
    // blanking stops at row 2, whose cell is empty, so row 3 keeps "4".
    window->list().RefreshRows(RefreshFlags::NewNames, 0, -1);
    EXPECT_EQ(Cell(0, 1), QString());
    EXPECT_EQ(Cell(1, 1), QString());
    EXPECT_EQ(Cell(3, 1), QStringLiteral("4"));
}

TEST_F(MainWindowTest, ClosingWritesTheDefaultConfigFile)
{
    window->close();
    // The eight keys in their order, the tags' code page, the rename order, the question
    // before renaming names not shown, the subfolder option, then the window's own section.
    const std::string keys = "[预览选项]\n自动预览=关\n全部预览=关\n预览数量=10\n"
                             "[颜色]\n背景颜色=8429696\n字体颜色=8388608\n"
                             "[字体]\n字体名称=宋体\n字体大小=10\n字体样式=常规\n"
                             "[MP3标签]\n传统编码=自动\n"
                             "[更名]\n顺序更名=关\n未预览时确认=开\n"
                             "[添加文件]\n包含子文件夹=关\n";
    const std::string text = testutil::ReadFile(programDir.file("config.ini"));
    // Only the prefix is compared, so the window section's values can differ between desktops.
    EXPECT_EQ(text.substr(0, keys.size()), keys);
    // This string hides the fixture's window member for the rest of the test.
    const std::string window = "[窗口]\n";
    EXPECT_EQ(text.substr(keys.size(), window.size()), window) << text;
}

TEST_F(MainWindowTest, ExitItemClosesAndSavesAndLoadedSettingsApply)
{
    // The starting file holds a comment line, a colour section with only the background, and an
    // unknown section, all with CRLF line ends.
    testutil::WriteFile(programDir.file("config.ini"),
                        "; kept\r\n[颜色]\r\n背景颜色=255\r\n[其他]\r\nx=1\r\n");
    Open();
    // A stored 255 shows as red. The absent font colour falls back to the default seen as (0, 0,
    // 128).
    EXPECT_EQ(guitest::ListView(*window)->palette().color(QPalette::Base), QColor(255, 0, 0));
    EXPECT_EQ(guitest::ListView(*window)->palette().color(QPalette::Text), QColor(0, 0, 128));
    state->settings.autoPreview = 1;
    ui().退出动作->trigger();
    EXPECT_FALSE(window->isVisible());
    const auto text = testutil::ReadFile(programDir.file("config.ini"));
    // rfind from position 0 is a starts-with test. The comment, the stored background and the
    // unknown section must survive, and the default font colour must be inserted into the existing
    // colour section.
    EXPECT_EQ(text.rfind("; kept\r\n[颜色]\r\n背景颜色=255\r\n字体颜色=8388608\r\n[其他]\r\nx=1\r\n", 0), 0u)
        << text;
    // The automatic preview setting changed before exit is saved as 开.
    EXPECT_NE(text.find("自动预览=开\r\n"), std::string::npos) << text;
}

TEST_F(MainWindowTest, CtrlXInATextBoxCutsInsteadOfQuitting)
{
    auto* box = ui().文件名前缀编辑框;
    box->setText(QStringLiteral("abc"));
    box->setFocus();
    box->selectAll();
    // Ctrl+X cuts the selected text from the focused box, and the window stays open.
    QTest::keyClick(box, Qt::Key_X, Qt::ControlModifier);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(box->text(), QString());
}

TEST_F(MainWindowTest, ReadOnlyProgramFolderStillCloses)
{
    // Point the program folder at a path that cannot hold a file.
    state->programFolder = programDir.file("missing/sub") + "/";
    // Closing must still hide the window when config.ini cannot be written, and no file appears at
    // that path.
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(testutil::Exists(programDir.file("missing/sub/config.ini")));
}

}  // namespace

// A folder of more than 100,000 files comes in by twentieths: the rows appear block by
// block while status pane 1 fills with the renaming's "■" blocks and pane 0 counts the
// rows; at the end every row is there in order and pane 1 is empty again.
TEST_F(MainWindowTest, AddingALargeFolderShowsProgressBlockByBlock)
{
    testutil::TempDir d;
    // 100020 is divisible by 20, so each block holds 5001 rows.
    const int count = 100020;
    char name[32];
    for (int i = 0; i < count; ++i) {
        // Zero-padded names make name order match number order, from t000000.txt to t100019.txt.
        // The files are created empty through open and close.
        std::snprintf(name, sizeof name, "t%06d.txt", i);
        const int fd = ::open((d.folder() + name).c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    struct Step {
        int rows;
        QString blocks, counted;
    };
    std::vector<Step> steps;
    // Each insertion records the row count after it, together with what panes 1 and 0 show at that
    // moment.
    QObject::connect(&guitest::Model(*window), &QAbstractItemModel::rowsInserted, window.get(),
                     [&](const QModelIndex&, int, int last) {
                         steps.push_back({last + 1, Pane(1), Pane(0)});
                     });
    // Queues the folder that the folder prompt will return.
    prompts.folders.push_back(QString::fromUtf8(d.folder().c_str()));
    ui().选择目录动作->trigger();

    ASSERT_EQ(steps.size(), 20u);
    for (std::size_t k = 0; k < steps.size(); ++k) {
        // Example: k = 0 gives 100020 × 1 / 20 = 5001 rows, and k = 19 gives all 100020.
        const int expectedRows = static_cast<int>(static_cast<long long>(count) * (k + 1) / 20);
        EXPECT_EQ(steps[k].rows, expectedRows) << "block " << k;
        // After block k, pane 1 holds k + 1 "■" characters.
        EXPECT_EQ(steps[k].blocks, QString(static_cast<int>(k + 1), QChar(0x25A0))) << "block " << k;
        EXPECT_EQ(steps[k].counted, QString::number(expectedRows) + QString::fromUtf8("个文件"));
    }
    EXPECT_EQ(files().count(), count);
    EXPECT_EQ(guitest::Model(*window).rowCount(), count);
    EXPECT_EQ(Cell(0, 0), QStringLiteral("t000000.txt"));
    EXPECT_EQ(Cell(count - 1, 0), QStringLiteral("t100019.txt"));
    EXPECT_TRUE(Pane(1).isEmpty());
}

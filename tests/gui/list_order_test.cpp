// The list's order in the window: sorting by a header click (natural order, Chinese by
// pinyin, ascending then descending with the arrow), moving rows with Ctrl+Up/Ctrl+Down and
// the context menu, and numbering, renaming and undo following the order shown.
#include <QHeaderView>
#include <QMenu>
#include <QTest>

#include <map>

#include "gui/GuiTestUtil.h"
#include "main/ListController.h"

using guitest::WindowTest;
using testutil::Exists;
using testutil::TempDir;
using testutil::WriteFile;

namespace {

class ListOrderTest : public WindowTest {
protected:
    QHeaderView* Header() { return guitest::ListView(*window)->horizontalHeader(); }
    void ClickHeader(int column)
    {
        auto* header = Header();
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    }
    QStringList Column(int column)
    {
        QStringList cells;
        for (int r = 0; r < guitest::Model(*window).rowCount(); ++r)
            cells << Cell(r, column);
        return cells;
    }
    void Select(std::initializer_list<int> rows)
    {
        auto* selection = guitest::ListView(*window)->selectionModel();
        selection->clearSelection();
        for (int r : rows)
            selection->select(guitest::Model(*window).index(r, 0),
                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    std::vector<int> SelectedRows()
    {
        std::vector<int> rows;
        for (const auto& index : guitest::ListView(*window)->selectionModel()->selectedRows())
            rows.push_back(index.row());
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    QAction* MenuItem(const char* name) { return window->findChild<QAction*>(QString::fromUtf8(name)); }
};

QStringList Texts(std::initializer_list<const char*> texts)
{
    QStringList list;
    for (const char* t : texts)
        list << QString::fromUtf8(t);
    return list;
}

TEST_F(ListOrderTest, HeaderClicksSortAscendingThenDescendingWithTheArrow)
{
    AddRows({"img10.jpg", "上海.jpg", "IMG2.jpg", "北京.jpg", "img1.jpg", "海南.jpg"}, "/p/");
    EXPECT_EQ(Header()->sortIndicatorSection(), -1);  // no arrow before the first sort

    ClickHeader(0);
    const QStringList ascending = Texts({"img1.jpg", "IMG2.jpg", "img10.jpg", "北京.jpg", "海南.jpg", "上海.jpg"});
    EXPECT_EQ(Column(0), ascending);
    EXPECT_TRUE(Header()->isSortIndicatorShown());
    EXPECT_EQ(Header()->sortIndicatorSection(), 0);
    EXPECT_EQ(Header()->sortIndicatorOrder(), Qt::AscendingOrder);

    ClickHeader(0);
    QStringList descending = ascending;
    std::reverse(descending.begin(), descending.end());
    EXPECT_EQ(Column(0), descending);
    EXPECT_EQ(Header()->sortIndicatorOrder(), Qt::DescendingOrder);
}

TEST_F(ListOrderTest, EveryColumnSortsWithItsRowsWholeAndTheSelectionKept)
{
    AddRows({"b.txt"}, "/music/");
    AddRows({"a.txt"}, "/docs/");
    AddRows({"c.txt"}, "/docs/");
    const std::map<QString, std::string> newNameOf = {
        {QStringLiteral("b.txt"), "z.txt"}, {QStringLiteral("a.txt"), "y.txt"}, {QStringLiteral("c.txt"), "x.txt"}};
    for (int r = 0; r < 3; ++r) {
        files().newNames[static_cast<std::size_t>(r)] = newNameOf.at(Cell(r, 0));
        files().SetShownNew(r, true);
    }
    Select({0});  // b.txt
    struct Case {
        int column;
        QStringList oldNames;
    };
    for (const Case& c : {Case{1, Texts({"c.txt", "a.txt", "b.txt"})},   // by new name x, y, z
                          Case{2, Texts({"a.txt", "c.txt", "b.txt"})},   // by folder, then name
                          Case{0, Texts({"a.txt", "b.txt", "c.txt"})}}) {
        ClickHeader(c.column);
        EXPECT_EQ(Column(0), c.oldNames) << c.column;
        for (int r = 0; r < 3; ++r) {
            EXPECT_EQ(Cell(r, 2), QString::fromUtf8(Cell(r, 0) == QStringLiteral("b.txt") ? "/music/" : "/docs/")) << r;
            // The new names went with their rows; a preview that was not automatic is not
            // shown again after the order changed (numbering would differ).
            const std::string shown = Cell(r, 1).toStdString();
            EXPECT_TRUE(shown.empty() || shown == newNameOf.at(Cell(r, 0))) << shown;
        }
        ASSERT_EQ(SelectedRows().size(), 1u);
        EXPECT_EQ(Cell(SelectedRows()[0], 0), QStringLiteral("b.txt")) << c.column;
    }
}

TEST_F(ListOrderTest, CtrlArrowsAndTheMenuMoveTheSelectedRows)
{
    AddRows({"a.txt", "b.txt", "c.txt", "d.txt"}, "/x/");
    ClickHeader(0);
    ASSERT_EQ(Header()->sortIndicatorSection(), 0);
    auto* view = guitest::ListView(*window);
    Select({1, 3});
    QTest::keyClick(view, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(Column(0), Texts({"b.txt", "a.txt", "d.txt", "c.txt"}));
    EXPECT_EQ(SelectedRows(), (std::vector<int>{0, 2}));
    // The list no longer follows the arrow.
    EXPECT_EQ(Header()->sortIndicatorSection(), -1);

    // At the top, b stays; d moves up past a.
    QTest::keyClick(view, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(Column(0), Texts({"b.txt", "d.txt", "a.txt", "c.txt"}));
    EXPECT_EQ(SelectedRows(), (std::vector<int>{0, 1}));
    QTest::keyClick(view, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(Column(0), Texts({"a.txt", "b.txt", "d.txt", "c.txt"}));
    EXPECT_EQ(SelectedRows(), (std::vector<int>{1, 2}));
    // Shift+Ctrl+Up is not a move.
    QTest::keyClick(view, Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Column(0), Texts({"a.txt", "b.txt", "d.txt", "c.txt"}));

    // The context menu: both items after the removal commands, enabled with a selection.
    Select({2});
    window->list().UpdateContextMenu();
    QAction* up = MenuItem("上移动作");
    QAction* down = MenuItem("下移动作");
    ASSERT_NE(up, nullptr);
    ASSERT_NE(down, nullptr);
    const auto items = ui().右键菜单->actions();
    EXPECT_EQ(items.indexOf(up), items.indexOf(ui().清空列表动作) + 2);
    EXPECT_TRUE(items[items.indexOf(up) - 1]->isSeparator());
    EXPECT_TRUE(items[items.indexOf(down) + 1]->isSeparator());
    EXPECT_EQ(items.indexOf(down), items.indexOf(up) + 1);
    EXPECT_EQ(up->text(), QString::fromUtf8("上移"));
    EXPECT_EQ(down->text(), QString::fromUtf8("下移"));
    EXPECT_TRUE(up->isEnabled());
    up->trigger();  // d
    EXPECT_EQ(Column(0), Texts({"a.txt", "d.txt", "b.txt", "c.txt"}));
    down->trigger();
    down->trigger();
    EXPECT_EQ(Column(0), Texts({"a.txt", "b.txt", "c.txt", "d.txt"}));
    EXPECT_EQ(SelectedRows(), (std::vector<int>{3}));

    Select({});
    window->list().UpdateContextMenu();
    EXPECT_FALSE(up->isEnabled());
    EXPECT_FALSE(down->isEnabled());
}

TEST_F(ListOrderTest, NumberingRenamingAndUndoFollowTheOrderShown)
{
    TempDir data;
    for (const char* name : {"b10.txt", "a.txt", "b2.txt"})
        WriteFile(data.file(name), name);
    state->settings.autoPreview = 1;
    AddRows({"b10.txt", "a.txt", "b2.txt"}, data.folder());
    QTest::keyClicks(ui().文件名前缀编辑框, QStringLiteral("n"));
    ClickHeader(0);  // a, b2, b10: the preview numbers them in that order
    EXPECT_EQ(Column(1), Texts({"n0.txt", "n1.txt", "n2.txt"}));
    Select({2});
    QTest::keyClick(guitest::ListView(*window), Qt::Key_Up, Qt::ControlModifier);  // a, b10, b2
    EXPECT_EQ(Column(1), Texts({"n0.txt", "n1.txt", "n2.txt"}));

    guitest::ToolbarButton(*window, 5)->trigger();
    for (const auto& [from, to] : {std::pair{"a.txt", "n0.txt"}, {"b10.txt", "n1.txt"}, {"b2.txt", "n2.txt"}}) {
        EXPECT_FALSE(Exists(data.file(from))) << from;
        EXPECT_EQ(testutil::ReadFile(data.file(to)), from) << to;
    }
    // Sorting the results keeps each row's state with it, and undo still gives every file
    // its own name back.
    ClickHeader(0);
    ClickHeader(0);
    EXPECT_EQ(Column(0), Texts({"n2.txt", "n1.txt", "n0.txt"}));
    EXPECT_EQ(Cell(0, 3), QString::fromUtf8("更名成功"));
    guitest::ToolbarButton(*window, 3)->trigger();  // "Yes"
    for (const char* name : {"b10.txt", "a.txt", "b2.txt"})
        EXPECT_EQ(testutil::ReadFile(data.file(name)), name) << name;
    EXPECT_EQ(Column(0), Texts({"b2.txt", "b10.txt", "a.txt"}));
}

}  // namespace

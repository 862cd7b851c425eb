/*
 * Finds the main window's controls by their object names for the window tests. A missing toolbar
 * action or status pane fails the test through EXPECT_NE, but null is still returned. ListView has
 * no such check, and Model dereferences the cast of the view's model unchecked.
 */
#include "gui/GuiTestUtil.h"

#include <QAction>

#include "main/Actions.h"
#include "main/ListController.h"

namespace guitest {

QAction* ToolbarButton(MainWindow& window, int index)
{
    auto* button = window.findChild<QAction*>(QStringLiteral("工具条按钮%1").arg(index));
    EXPECT_NE(button, nullptr) << "toolbar button " << index;
    return button;
}

QLabel* StatusPane(MainWindow& window, int index)
{
    auto* pane = window.findChild<QLabel*>(QStringLiteral("状态条面板%1").arg(index));
    EXPECT_NE(pane, nullptr) << "status pane " << index;
    return pane;
}

QTableView* ListView(MainWindow& window)
{
    return window.findChild<QTableView*>(QStringLiteral("显示超级列表框"));
}

FileListModel& Model(MainWindow& window)
{
    return *qobject_cast<FileListModel*>(ListView(window)->model());
}

// The count taken before appending is the first row of the refresh range, so only the new rows are
// refreshed before the actions and status bar update.
void WindowTest::AddRows(const std::vector<std::string>& names, const std::string& folder)
{
    const int before = files().count();
    for (const auto& name : names)
        AppendRow(*state, name, folder);
    auto& list = window->list();
    list.RefreshRows(RefreshFlags::AppendRows | RefreshFlags::Folders, before, files().count() - 1);
    window->actions().UpdateActions();
    list.RefreshStatusBar();
}

}  // namespace guitest

/*
 * Adds the undo-history command to the File menu at run time, right after 添加文件, and opens the
 * history window over the host when it is triggered.
 */
#include "main/HistoryMenuUi.h"

#include <QAction>
#include <QMenu>

#include "historywindow/HistoryWindow.h"
#include "widgets/WindowHost.h"
#include "ui_MainWindow.h"

void ConnectHistoryMenu(Ui::MainWindow& ui, WindowHost& host)
{
    QWidget* window = host.hostWidget();
    auto* action = new QAction(QString::fromUtf8("撤消历史…"), window);
    action->setObjectName(QStringLiteral("撤消历史动作"));
    // Before the separator that follows "添加文件".
    const auto actions = ui.文件菜单->actions();
    const int after = static_cast<int>(actions.indexOf(ui.添加文件动作));
    // When 添加文件 is missing or is the last action, before is null and insertAction appends at the
    // menu's end.
    QAction* before = after >= 0 && after + 1 < actions.size() ? actions[after + 1] : nullptr;
    ui.文件菜单->insertAction(before, action);
    auto* h = &host;
    QObject::connect(action, &QAction::triggered, window, [h] { RunHistoryWindow(*h); });
}

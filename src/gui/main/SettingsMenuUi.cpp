#include <QAction>

#include "main/MainWindow.h"
#include "main/ApplySettingsUi.h"
#include "settingswindow/SettingsWindow.h"
#include "ui_MainWindow.h"

void ConnectSettingsMenu(MainWindow& window)
{
    auto* w = &window;
    QObject::connect(window.ui().设置动作, &QAction::triggered, w, [w] { RunSettingsWindow(*w); });
}

/*
 * Connects the main window's settings action so that it opens the settings window; the handler
 * captures the window by pointer.
 */
#include <QAction>

#include "app/MainWindow.h"
#include "settings/ApplySettingsUi.h"
#include "settings/SettingsWindow.h"
#include "ui_MainWindow.h"

void ConnectSettingsMenu(MainWindow& window)
{
    auto* w = &window;
    QObject::connect(window.ui().设置动作, &QAction::triggered, w, [w] { RunSettingsWindow(*w); });
}

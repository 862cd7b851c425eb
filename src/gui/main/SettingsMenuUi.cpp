/*
 * Connects the settings action so that triggering it runs the settings window over the given host.
 */
#include <QAction>

#include "main/ApplySettingsUi.h"
#include "settingswindow/SettingsWindow.h"
#include "widgets/WindowHost.h"
#include "ui_MainWindow.h"

void ConnectSettingsMenu(Ui::MainWindow& ui, WindowHost& host)
{
    auto* h = &host;
    QObject::connect(ui.设置动作, &QAction::triggered, host.hostWidget(), [h] { RunSettingsWindow(*h); });
}

#include "settings/ApplySettingsUi.h"

#include "app/MainWindow.h"

void ConnectSettingsMenu(MainWindow&) {}

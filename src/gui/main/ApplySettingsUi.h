#pragma once
class MainWindow;

// Applies the Settings record to the main window: list colours and font, the menu
// colour, a preview and the status bar.
void ApplySettings(MainWindow& window);
// Wires "设置(&S)..." to the settings window.
void ConnectSettingsMenu(MainWindow& window);
#include "widgets/ColorrefUi.h"

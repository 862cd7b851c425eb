/*
 * Both functions take the main window and do nothing.
 */
#include "app/HelpUi.h"

#include "app/MainWindow.h"

void OpenHelpFile(MainWindow&) {}

void ConnectHelp(MainWindow&) {}

/*
 * RunFilterWindow's definition; its body is empty, so a call returns at once.
 */
#include "app/FilterWindow.h"

#include "app/MainWindow.h"

void RunFilterWindow(MainWindow&) {}

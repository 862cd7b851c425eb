#pragma once
class MainWindow;

// Opens the filter window modally over the main window.
void RunFilterWindow(MainWindow& window);

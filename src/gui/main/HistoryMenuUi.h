#pragma once
class WindowHost;
namespace Ui {
class MainWindow;
}

// Adds "撤消历史…" to the File menu, after the two ways of adding files; it opens the
// history window over `host`.
void ConnectHistoryMenu(Ui::MainWindow& ui, WindowHost& host);

#pragma once
class MainWindow;

// Adds "撤消历史…" to the File menu, after the two ways of adding files; it opens the
// history window.
void ConnectHistoryMenu(MainWindow& window);

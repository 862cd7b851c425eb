#pragma once
// The list view and status bar: showing rows, the removal commands, the context menu,
// keys and double-click.
class MainWindow;

// Flag bits of RefreshRows.
namespace RefreshFlags {
constexpr int AppendRows = 1;
constexpr int NewNames = 2;
constexpr int Folders = 4;
}  // namespace RefreshFlags

void SetUpListView(MainWindow& window);
void RefreshRows(MainWindow& window, int flags, int first, int last);
void RefreshStatusBar(MainWindow& window);
void RemoveSelectedRows(MainWindow& window);
void SelectAllRows(MainWindow& window);
void ClearFileList(MainWindow& window);
void RemoveUntaggedRows(MainWindow& window);
// Enables the context menu's items for the list's current state (the right-click rule).
void UpdateContextMenu(MainWindow& window);
// The row the list view calls current: the first selected row, or -1.
int CurrentRow(MainWindow& window);

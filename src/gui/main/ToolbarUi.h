#pragma once
// The toolbar's click handler: add, undo, preview, rename and help, and the summary box.
#include "rename/RenameBatch.h"

class MainWindow;

void ConnectToolbar(MainWindow& window);
// Renames every row with freshly computed names; returns the number renamed, or -1 when
// the batch's journal could not be begun (the user was told why; nothing moved).
int RenameAllRows(MainWindow& window);
// Asks, then undoes the last batch; returns the number undone, or -1 when declined or
// when the undo's journal could not be begun (the user was told why; nothing moved).
int UndoLastBatch(MainWindow& window);
void ReportBatch(MainWindow& window, BatchKind kind, int succeeded);

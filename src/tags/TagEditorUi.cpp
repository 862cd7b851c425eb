/*
 * Defines OpenTagEditorForRow with an empty body that ignores its window and row.
 */
#include "tags/TagEditorUi.h"

#include "app/MainWindow.h"

void OpenTagEditorForRow(MainWindow&, int) {}

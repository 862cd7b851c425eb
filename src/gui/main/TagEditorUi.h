#pragma once
#include "tageditor/TagEditorState.h"

class WindowHost;

// Opens the tag editor for a row (a file whose name a tag format claims); other rows get a
// warning.
void OpenTagEditorForRow(WindowHost& host, int row);

// What the tag editor of this main window carries from one opening to the next.
TagEditorState& TagEditorStateOf(WindowHost& host);

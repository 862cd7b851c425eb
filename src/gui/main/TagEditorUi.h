#pragma once
class MainWindow;

// Opens the tag editor for a row (an MP3 file by name); other rows get a warning.
void OpenTagEditorForRow(MainWindow& window, int row);

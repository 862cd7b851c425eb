#pragma once
// The list's "批量转换为 Unicode" command: the legacy ID3v2 texts of the selected MP3 files
// rewritten as UTF-16 in the MP3 tab's code page.
class MainWindow;

void ConvertSelectedTagsToUnicode(MainWindow& window);

#pragma once
// The list's "批量转换为 Unicode" command: the legacy ID3v2 texts of the chosen MP3 files
// rewritten as UTF-16 in the MP3 tab's code page.
#include <vector>

class WindowHost;

// Converts the tags of `rows` (those whose name a tag format claims), tells the user how
// it went, and returns the number of files converted.
int ConvertTagsToUnicode(WindowHost& host, std::vector<int> rows);

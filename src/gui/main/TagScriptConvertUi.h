#pragma once
// The list's "标签简繁转换…" command: the simplified/traditional conversion of the chosen
// files' tag texts, shown field by field in a dialog ("标签简繁转换窗口") before anything is
// written; "写入" writes exactly the fields shown, through each file's tag format.
#include <vector>

class WindowHost;

// Runs the dialog over `rows` (those whose name a tag format claims) and returns the number
// of files written.
int ConvertTagScript(WindowHost& host, std::vector<int> rows);

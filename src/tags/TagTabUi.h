#pragma once
// The MP3 tab: the pattern box with its echo and limit, the field buttons, the schemes,
// the tag priority, and the rule run over every row.
#include <string>

class MainWindow;

void ConnectTagTab(MainWindow& window);
// Runs the tag naming rule over all rows with the tab's pattern and priority.
void ApplyTagNamingFromTab(MainWindow& window);

// The pattern box's 50-byte limit: a longer text keeps its first 49 bytes and its last
// character; the cut never splits a character.
std::string LimitPattern(const std::string& pattern);
// The echo: the codes #1 to #6 replaced by the field names.
std::string EchoPattern(std::string pattern);

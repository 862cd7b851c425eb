#pragma once
// The MP3 tab: the pattern box with its echo and limit, the field buttons, the schemes,
// the tag priority, and the rule run over every row.
#include <string>

class MainWindow;
class TagCache;

void ConnectTagTab(MainWindow& window);
// The cache of the tags the naming rule has read, kept with the window so that a keystroke
// on the tab does not read unchanged files again.
TagCache& TagNamingCache(MainWindow& window);
// Drops what the MP3 tab remembers of a file's tags, after the file was rewritten.
void ForgetCachedTags(MainWindow& window, const std::string& path);
// Ends the MP3 tab's watches on folders before a batch renames many of their files.
void ReleaseTagWatches(MainWindow& window);

#pragma once
// Adding files: a chosen folder, the multi-select open dialog, and drops onto the window.
#include <string>
#include <vector>

class MainWindow;
class QMimeData;

// given false: asks for the folder with the folder picker; given true: uses `folder`.
void AddFolder(MainWindow& window, const std::string& folder, bool given);
void AddFilesByDialog(MainWindow& window);
// The local paths of a drop, as raw bytes.
void AddDroppedItems(MainWindow& window, const std::vector<std::string>& paths);
// The paths named on the command line (by a file manager's "open with"), added as a drop
// would add them; a relative path is taken from `currentFolder` (ending in "/").
void AddCommandLinePaths(MainWindow& window, const std::vector<std::string>& arguments,
                         const std::string& currentFolder);
// The local paths of a drop's URI list, percent-decoded to raw bytes.
std::vector<std::string> DroppedLocalPaths(const QMimeData& mime);
// Adds what a drop carries; false when it carries no local path.
bool DropMimeData(MainWindow& window, const QMimeData& mime);
void ConnectAdders(MainWindow& window);

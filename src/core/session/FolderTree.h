#pragma once
// Adding a folder with every folder below it: the files of each folder as the folder
// command adds them (AddFolderFiles), each row with its own folder, the folder first and
// then its subfolders in name order, depth first. Links to folders are not followed, so a
// link cannot lead the walk in a circle; a folder reached twice all the same (a bind mount
// of a folder above it) and a folder that cannot be read are reported and passed over.
#include <string>
#include <vector>

#include "session/FolderListing.h"

struct FolderTreeReport {
    std::vector<std::string> loops;       // folders (ending in "/") already walked under another path
    std::vector<std::string> unreadable;  // folders (ending in "/") that could not be listed

    bool empty() const { return loops.empty() && unreadable.empty(); }
    // One line per folder for the user: "已跳过循环的文件夹：…", "无法读取文件夹：…".
    std::vector<std::string> Lines() const;
};

// Appends the files of `folder` (ending in "/") and of every folder below it; returns how
// many rows were added.
int AddFolderTree(AppState& state, const std::string& folder, FolderTreeReport& report,
                  const AddProgress& progress = {});

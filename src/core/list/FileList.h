#pragma once
// The gathered files and the cells the list view shows beside them.
//
// Every array has exactly count() elements. Row r's file is folders[r] + names[r].
// Texts are raw bytes (UTF-8 in practice, but a name from readdir may be anything).
#include <string>
#include <vector>

#include "rename/RowIssue.h"

// Cells of the list view that are not derived from the row's names: they are kept in
// plain arrays beside the rows and move with them, so a removal never mixes them up.
enum class StateIcon : signed char { None = -1, Ok = 0, Failed = 1 };

struct FileList {
    std::vector<std::string> names;     // file name with extension, no folder
    std::vector<std::string> newNames;  // proposed new name, written by the rules
    std::vector<std::string> folders;   // folder ending in "/"

    std::vector<std::string> shownNewNames;  // column 1 "新文件名" as shown
    std::vector<std::string> renameStates;   // column 3 "命名状态" text
    std::vector<StateIcon> stateIcons;       // column 3 icon
    std::vector<std::string> tagStates;      // column 4 "MP3标签状态"
    std::vector<RowIssue> conflicts;  // column 1: why the previewed new name would fail
    std::vector<RowIssue> failures;   // column 3: why the last batch failed for the row

    int count() const { return static_cast<int>(names.size()); }

    void AppendRow(std::string name, std::string folder);
    void RemoveRow(int r);
    // Removes every row whose flag is set, in one pass; flags.size() == count().
    void RemoveRows(const std::vector<char>& remove);
    void Clear();
    void Reserve(std::size_t n);
    std::string PathOf(int r) const { return folders[r] + names[r]; }
};

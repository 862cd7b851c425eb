#pragma once
// The preview's check of the names it shows: the rename plan is run against a listing of
// each folder instead of the disk, so every row that the batch would fail is marked with
// the reason it would fail for, in the order the batch would meet it.
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "rename/RenamePlan.h"
#include "rename/RowIssue.h"

// The entries of the folders one preview looks at, each folder listed once.
class FolderSnapshots {
public:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
    };
    struct Folder {
        enum State { Listed, Missing, Unreadable } state = Missing;
        long nameMax = 255;
        // name -> whether the entry is a folder
        std::unordered_map<std::string, bool, Hash, std::equal_to<>> entries;
    };

    const Folder& Get(const std::string& folder);

private:
    std::unordered_map<std::string, Folder> folders_;
};

// What each row would meet if the plan ran now: None for a row that would succeed (or has
// no part in the plan), else the reason its rename would fail, exactly as the executor
// reports it. Rows in a folder that exists but cannot be listed get no prediction.
// `folders` and `names` are the rows the plan was made from.
std::vector<RowIssue> PredictPlan(const RenamePlan& plan, const FolderColumn& folders,
                                  const std::vector<std::string>& names,
                                  FolderSnapshots& snapshots);

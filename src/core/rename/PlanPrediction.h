#pragma once
// The preview's check of the names it shows: the rename plan is run against a listing of
// each folder instead of the disk, so every row that the batch would fail is marked with
// the reason it would fail for, in the order the batch would meet it.
#include <string>
#include <vector>

#include "list/FileList.h"
#include "rename/FolderSnapshots.h"
#include "rename/RenamePlan.h"
#include "list/RowIssue.h"

// What each row would meet if the plan ran now: None for a row that would succeed (or has
// no part in the plan), else the reason its rename would fail, exactly as the executor
// reports it. Rows in a folder that exists but cannot be listed get no prediction.
// `folders` and `names` are the rows the plan was made from.
std::vector<RowIssue> PredictPlan(const RenamePlan& plan, const FolderColumn& folders,
                                  const std::vector<std::string>& names,
                                  FolderSnapshots& snapshots);

// A shortcut for the common preview where nothing conflicts: true when rows [0, planned)
// can only succeed, whatever the order: every row's file is listed (and is no folder),
// every new name is valid, fits the folder, is not listed and is wanted by no other row
// (a row whose new name is its name counts as clear). Then PredictPlan would mark no row,
// so the plan need not be made. False says nothing: run the plan.
bool NothingConflicts(const FolderColumn& folders,
                      const std::vector<std::string>& names,
                      const std::vector<std::string>& targets, int planned,
                      FolderSnapshots& snapshots);


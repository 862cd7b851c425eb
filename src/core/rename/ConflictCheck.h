#pragma once
// The preview's conflict check as a whole: the entry table of a listed folder
// (EntryTable.h), the kept listings (FolderSnapshots.h) and the prediction over the rename
// plan (PlanPrediction.h).
#include "rename/EntryTable.h"
#include "rename/FolderSnapshots.h"
#include "rename/PlanPrediction.h"

#pragma once
// The names the rows had before the last rename batch, by row.
//
// Kept aligned with the rows of the FileList: a removed row takes its entry with it and
// an appended row gets an empty entry, so an entry is never applied to another row's
// file. An empty entry (or a row past the end) means "nothing to undo" for that row.
#include <string>
#include <vector>

struct UndoRecord {
    std::vector<std::string> names;
    // The batch ran in planned order (chains, cycles), so its undo runs the reverse plan.
    bool ordered = false;
    // The id of the batch's journal (empty without one), so that its undo is journalled as
    // undoing that batch.
    std::string journalId;
};

#pragma once
// The names the rows had before the last rename batch, by row.
//
// Kept aligned with the rows of the FileList: a removed row takes its entry with it and
// an appended row gets an empty entry, so an entry is never applied to another row's
// file. An empty entry (or a row past the end) means "nothing to undo" for that row.
#include <string>
#include <vector>

#include "platform/FileSystem.h"

struct UndoRecord {
    std::vector<std::string> names;
    // By row as names, when the batch was journalled: the identity its journal recorded
    // for the row's file, 0/0 for a row it did not look up. The undo moves a file back only
    // while the name the batch gave it still holds that very file. Empty without a journal.
    std::vector<FileIdentity> identities;
    // The batch ran in planned order (chains, cycles), so its undo runs the reverse plan.
    bool ordered = false;
    // The id of the batch's journal (empty without one), so that its undo is journalled as
    // undoing that batch.
    std::string journalId;

    // The record kept aligned with the list's rows: rows removed (remove[r] set), the
    // list cut to `rows` before rows are appended, the rows put in `order` (row i of the
    // new list is row order[i] of the old), the record let go.
    void RemoveRows(const std::vector<char>& remove);
    void TrimTo(std::size_t rows);
    void Permute(const std::vector<std::uint32_t>& order);
    void Release();
};

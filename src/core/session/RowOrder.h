#pragma once
// The order of the list's rows as the user sets it: sorted by a column, or rows moved up and
// down. Every column of a row moves with it, and so does its entry of the undo record.
// Numbering and the ordered rename follow the rows as they stand.
#include <cstdint>
#include <vector>

#include "session/AppState.h"
#include "text/NaturalOrder.h"

// The columns the list can be sorted by (the list view's columns, in their order).
enum class SortColumn { OldName, NewName, Folder, RenameState, TagState };

// The order of the rows sorted by `column`: result[i] is the row that goes to place i. Names
// and folders compare naturally (NaturalOrder.h, non-ASCII text by `collation`); a folder
// sort orders by name within a folder; the state columns by their shown text. Rows that
// compare equal keep their order, so sorting twice by two columns nests them.
std::vector<std::uint32_t> SortOrder(const FileList& files, SortColumn column, bool descending,
                                     const TextCollation& collation = {});

// Puts the rows in `order` (as SortOrder gives it); the undo record's entries follow their
// rows.
void ReorderRows(AppState& state, const std::vector<std::uint32_t>& order);

// Moves each of `rows` one place up (or down), past the nearest row that is not moved along;
// rows already at the edge stay, and so do those behind them in a block. Returns the moved
// rows' new places, in the order given.
std::vector<int> MoveRows(AppState& state, const std::vector<int>& rows, bool up);

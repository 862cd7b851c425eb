#pragma once
// Executing a rename plan: one move per step, each with its result, and a seam through
// which a journal sees the whole plan before the first move and every move once it is made.
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "platform/FileSystem.h"
#include "rename/BatchProgress.h"
#include "rename/RenamePlan.h"
#include "list/RowIssue.h"

// What happened to each row of an executed plan.
enum class RowOutcome : std::uint8_t {
    Untouched,           // a Held row: not part of the batch
    Renamed,             // the file has its new name
    Unchanged,           // the new name was the current one: nothing to do, counts as success
    Failed,              // the file has its old name (again)
    LeftUnderTemporary,  // the file could not get any of its names back (see `stranded`)
    NotReached,          // the batch was stopped before the row's move: its file keeps its name
};

struct BatchOutcome {
    std::vector<RowOutcome> rows;
    std::vector<RowIssue> issues;  // the reason of every Failed row, None elsewhere
    // Rows whose file is left under a temporary name, with that name. Happens only when
    // another process takes names away during the batch.
    std::vector<std::pair<int, std::string>> stranded;
    int succeeded = 0;  // Renamed and Unchanged rows
    // The user stopped the batch (BatchProgress's cancel): the moves after the last one
    // made were not tried, and their rows are NotReached.
    bool cancelled = false;
};

// Told about a batch as it runs. All calls come from the thread running the batch.
class RenameObserver {
public:
    virtual ~RenameObserver() = default;
    // Before the first move, with the whole plan. Returning false stops the batch before
    // anything moves: every row that had a move fails (Cancelled).
    virtual bool BatchPlanned(const RenamePlan& plan)
    {
        (void)plan;
        return true;
    }
    // After each move of the plan that was attempted, as it was made (a temporary name as
    // finally chosen), with 0 or the errno value of its failure. `index` is the move's
    // position in plan.moves.
    virtual void MoveDone(std::size_t index, const RenameMove& move, int error)
    {
        (void)index;
        (void)move;
        (void)error;
    }
    // After each move that takes an earlier, completed move back because an exchange of
    // names could not be finished: `back` goes from the earlier move's `to` to its `from`
    // (or from a temporary name back to the row's old name). `index` is the earlier move's.
    virtual void MoveTakenBack(std::size_t index, const RenameMove& back, int error)
    {
        (void)index;
        (void)back;
        (void)error;
    }
    virtual void BatchDone(const BatchOutcome& outcome) { (void)outcome; }
};

// Runs the plan's moves in order. `folders` and `names` are the rows the plan was made
// from (names as before the batch). A move that fails leaves its row failed and the batch
// goes on; a row that cannot finish its way through a temporary name is moved back, with
// every completed move of its exchange of names, so that no file keeps a temporary name.
// The progress callback counts rows: in a plan in row order rows without moves count at
// their place, in an ordered plan at the start. A cancel requested through the progress
// is read before every move; the batch stops at the first move at which no file is under a
// temporary name (an exchange of names under way is finished first), so that every move
// made is a whole one that the journal and the undo record hold.
BatchOutcome ExecutePlan(RenamePlan& plan, const FolderColumn& folders,
                         const std::vector<std::string>& names, RenameCalls& calls,
                         const BatchProgress& progress = {}, RenameObserver* observer = nullptr);

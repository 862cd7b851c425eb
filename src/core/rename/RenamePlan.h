#pragma once
// The plan of a rename batch: which file moves to which name, in which order, computed from
// the rows alone before anything touches the disk. The batch executes it one move at a
// time (RenameExecutor.h); the preview runs it against a listing of the folders to mark
// the rows that would fail (PlanPrediction.h). Both read the same plan, so the marks follow
// the order the batch really uses.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "list/FileList.h"
#include "platform/LargeTables.h"
#include "list/RowIssue.h"

enum class MoveKind : std::uint8_t {
    Direct,         // from the row's current name straight to its new name
    ToTemporary,    // from the row's current name to a temporary name
    FromTemporary,  // from that temporary name on to the row's new name
};

// One rename inside one folder. A row that goes through a temporary name has two moves: a
// ToTemporary and, later, a FromTemporary whose `from` is the same temporary name. All
// moves between those two belong to the same exchange of names (a cycle); if its
// FromTemporary fails, the executor takes them back so that no file keeps a temporary name.
struct RenameMove {
    int row = 0;
    std::uint32_t folder = 0;  // the plan's folders[folder]: every move of a folder shares it
    std::string from;
    std::string to;
    MoveKind kind = MoveKind::Direct;
    // In a plan in row order: a row earlier in the plan whose new name is this row's
    // current name, or -1; in an ordered plan the same for a row that lists a file another
    // row lists too. If that row has arrived there, this row's own file had gone (before
    // the batch, or with the other row of the same file), and the file now under `from` is
    // the other row's: the move is not made and the row fails as missing.
    int fromIsTargetOf = -1;

    // Whether `to` is a temporary name.
    bool temporary() const { return kind == MoveKind::ToTemporary; }
    bool operator==(const RenameMove&) const = default;
};

// What the plan does with each row.
enum class RowPlan : std::uint8_t {
    Move,       // the row has one move or two
    Unchanged,  // the new name is the current name: success without a file operation
    Refused,    // fails without a file operation; the reason is in `refusals`
    Held,       // not part of the batch (rows past the previewed ones): the file stays
};

struct RenamePlan {
    bool ordered = false;  // chains and cycles resolved (else plain row order)
    bool reverse = false;  // rows taken from the last to the first (undo)
    std::vector<std::string> folders;  // the rows' folders, each ending in "/", by number
    // Which folder each path led to when the rows were added (FolderColumn::identities):
    // the batch renames in that folder or not at all.
    std::vector<FolderIdentity> folderIdentities;
    LargeTable<RenameMove> moves;
    std::vector<RowPlan> rows;         // one per row of the list
    std::vector<RowIssue> refusals;    // one per row; set where rows[r] is Refused

    const std::string& FolderOf(const RenameMove& m) const { return folders[m.folder]; }
    FolderIdentity IdentityOf(const RenameMove& m) const
    {
        return m.folder < folderIdentities.size() ? folderIdentities[m.folder] : FolderIdentity{};
    }
};

struct PlanOptions {
    // Off: every row moves straight to its new name in row order, and a name that another
    // row still holds makes it fail, as a plain batch always did. On: a row whose new name
    // is the current name of another row moves after that row (chains), and cycles (a
    // swap, a rotation) are broken through a temporary name.
    bool ordered = false;
    // Rows from the last to the first; an ordered plan starts its chains from the last row.
    bool reverse = false;
};

// The issue of a new name that no folder can hold (empty, ".", "..", "/" or NUL inside),
// or None.
RowIssue NameIssue(std::string_view newName);

// Plans rows [0, planned) of the list to move from names[r] to targets[r] in folders[r].
// Rows from `planned` on keep their files where they are (their current names still count
// as taken). In an ordered plan a second row wanting the same name as an earlier row in the
// same folder is refused (SameNewName) without a file operation. A case-only change
// (a.txt to A.txt) always goes through a temporary name: on a case-insensitive file system
// the new name "exists" (it is the file itself), and a plain rename there does nothing.
RenamePlan PlanRename(const FolderColumn& folders,
                      const std::vector<std::string>& names,
                      const std::vector<std::string>& targets, int planned,
                      const PlanOptions& options);

// Whether two names differ only in the case of ASCII letters (and are not equal).
bool IsCaseOnlyChange(std::string_view a, std::string_view b);

// A temporary name for a move in `folder` that no row of the plan uses: hidden, short,
// with a random part. The executor picks the next one when the disk already has it.
std::string TemporaryName(std::uint64_t seed, std::uint64_t counter);

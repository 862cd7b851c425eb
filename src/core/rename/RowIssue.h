#pragma once
// Why a row cannot be renamed (predicted by the preview) or was not renamed (reported by a
// batch): a small code with one number of detail, kept per row beside the list's cells
// and turned into text only when a tool tip is shown.
#include <cstdint>
#include <string>

enum class RowProblem : std::uint8_t {
    None,
    EmptyName,           // the new name is empty
    DotName,             // "." or ".."
    SlashInName,         // holds "/": the rename would leave the folder
    NulInName,           // holds a NUL byte: the system would see a shorter name
    NameTooLong,         // detail: the folder's limit in bytes, 0 when unknown
    SameNewName,         // detail: the row that takes the name first
    TargetExists,        // a file that is not in the list holds the name
    TargetHeld,          // detail: the row whose file holds the name and does not leave it
    TargetIsFolder,
    SourceMissing,       // the row's file is gone
    SourceIsFolder,      // a folder has taken the row's name
    PermissionDenied,    // EACCES, EPERM
    ReadOnlyFileSystem,  // EROFS
    CycleUndone,         // detail: the row whose failure made the exchange of names impossible
    NothingToUndo,       // the row was not renamed by the last batch
    Cancelled,           // the batch was stopped before its first move
    LeftUnderTemporary,  // the file could not be given back its name (only when others interfere)
    SystemError,         // detail: the errno value
};

struct RowIssue {
    RowProblem problem = RowProblem::None;
    int detail = 0;

    explicit operator bool() const { return problem != RowProblem::None; }
    bool operator==(const RowIssue&) const = default;
};

// The issue of a failed system call (an errno value other than 0).
RowIssue IssueOfError(int error);

// The preview's tool tip for a row whose rename would fail; empty for no issue. Rows are
// shown counted from 1, as the user counts the list's lines.
std::string ConflictText(const RowIssue& issue);
// The tool tip of the state cell of a row that failed in a rename or undo batch.
std::string FailureText(const RowIssue& issue);

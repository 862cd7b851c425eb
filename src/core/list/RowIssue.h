#pragma once
// Why a row cannot be renamed (predicted by the preview) or was not renamed (reported by a
// batch): a small code with one number of detail, kept per row beside the list's cells
// and turned into text only when a tool tip is shown.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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
    FolderReplaced,      // the folder's path leads to another folder than the one listed
    SystemError,         // detail: the errno value
    RegexTooComplex,     // the rule's regular expression hit its match or depth limit on the name
    NoCaptureDate,       // the date naming rule found no date of the chosen kind for the file
    ConverterMissing,    // the rule's converter cannot be opened; detail: a ConverterLibrary
    UndecodableName,     // the name's bytes do not all decode in the chosen code page
    FileReplaced,        // undo: another file than the batch's now holds the name it gave
};

// Which library a ConverterMissing row waits for.
enum class ConverterLibrary : int { OpenCc = 0, Icu = 1 };

struct RowIssue {
    RowProblem problem = RowProblem::None;
    int detail = 0;

    explicit operator bool() const { return problem != RowProblem::None; }
    bool operator==(const RowIssue&) const = default;
};

// One issue per row, as the list keeps them: the problem as one byte, and the details in
// a column of their own that exists only once some row has a detail, so that a list without
// issues costs one byte a row.
class IssueColumn {
public:
    IssueColumn() = default;
    IssueColumn(const std::vector<RowIssue>& issues) { *this = issues; }  // NOLINT: on purpose
    IssueColumn& operator=(const std::vector<RowIssue>& issues);

    RowIssue operator[](std::size_t r) const
    {
        return {static_cast<RowProblem>(problems_[r]), details_.empty() ? 0 : details_[r]};
    }
    void Set(std::size_t r, RowIssue issue);
    std::size_t size() const { return problems_.size(); }
    bool empty() const { return problems_.empty(); }

    // `count` rows, none with an issue.
    void Reset(std::size_t count);
    // Grows or shrinks to `count` rows; rows added have no issue.
    void Resize(std::size_t count);
    void reserve(std::size_t n) { problems_.reserve(n); }
    void clear();
    // Keeps the rows whose flag is clear, in order; remove.size() == size().
    void Compact(const std::vector<char>& remove);
    // Puts the rows in a new order: row i becomes the old row order[i]. A detail that names
    // a row (the row that takes a name first, holds it, or broke an exchange) follows that
    // row to its new place.
    void Permute(const std::vector<std::uint32_t>& order, const std::vector<std::uint32_t>& newPlaceOf);

    std::vector<RowIssue> ToVector() const;
    bool operator==(const std::vector<RowIssue>& issues) const { return ToVector() == issues; }

private:
    std::vector<std::uint8_t> problems_;
    std::vector<std::int32_t> details_;  // empty, or one per row
};

// The issue of a failed system call (an errno value other than 0).
RowIssue IssueOfError(int error);

// The preview's tool tip for a row whose rename would fail; empty for no issue. Rows are
// shown counted from 1, as the user counts the list's lines.
std::string ConflictText(const RowIssue& issue);
// The tool tip of the state cell of a row that failed in a rename or undo batch.
std::string FailureText(const RowIssue& issue);

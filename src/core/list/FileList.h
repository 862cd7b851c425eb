#pragma once
// The gathered files and the cells the list view shows beside them.
//
// Every column has exactly count() elements. Row r's file is FolderOf(r) + names[r].
// Texts are raw bytes (UTF-8 in practice, but a name from readdir may be anything).
//
// A row costs little: its folder is a number into a table of the distinct folders, the
// state cells are one-byte codes turned into text when shown, and the shown new name is a
// flag over newNames.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/FileSystem.h"
#include "list/RowIssue.h"

// Cells of the list view that are not derived from the row's names: they are kept in
// plain arrays beside the rows and move with them, so a removal never mixes them up.
enum class StateIcon : signed char { None = -1, Ok = 0, Failed = 1 };

// Column 3 "命名状态": what the last batch did with the row. Unchanged: the new name was
// the row's name; NotRenamed: the batch was stopped before the row; NoTag: the MP3 rule
// found no tag to name the row after.
enum class RenameState : std::uint8_t {
    None, Renamed, RenameFailed, Undone, UndoFailed, Unchanged, NotRenamed, NoTag
};
// Column 4 "MP3标签状态": why the tag naming rule could not read the row's tag. NoFormat:
// no tag format of the program claims the file's name. NoDate: the date naming rule found
// no date of the chosen kind for the file.
enum class TagState : std::uint8_t { None, NoFormat, NoTag, NoDate };

// The texts the list shows for the codes; "" for None.
const char* TextOf(RenameState state);
const char* TextOf(TagState state);

// The folder of every row, each distinct folder (ending in "/") stored once; a row holds
// its folder's number. Reads like a vector of texts: folders[r] is row r's folder.
class FolderColumn {
public:
    FolderColumn() = default;
    // Interns each text in turn (tests and callers that hold plain folder texts).
    FolderColumn(const std::vector<std::string>& folders);  // NOLINT: implicit on purpose

    const std::string& operator[](std::size_t r) const { return table_[ids_[r]]; }
    std::size_t size() const { return ids_.size(); }
    bool empty() const { return ids_.empty(); }
    // Row r's folder number: rows share a number exactly when they share a folder.
    std::uint32_t IdOf(std::size_t r) const { return ids_[r]; }
    // The distinct folders, by number.
    const std::vector<std::string>& table() const { return table_; }
    // Which folder each number's path led to when its rows were added, by number: a batch
    // renames only in that folder. Unknown for folders interned without a look at the disk.
    const std::vector<FolderIdentity>& identities() const { return identities_; }
    void SetIdentity(std::uint32_t id, FolderIdentity identity) { identities_[id] = identity; }

    // The number of `folder`, adding it to the table when new.
    std::uint32_t Intern(std::string_view folder);
    void push_back(std::string_view folder) { ids_.push_back(Intern(folder)); }
    void PushIds(std::uint32_t id, std::size_t count) { ids_.insert(ids_.end(), count, id); }
    void reserve(std::size_t n) { ids_.reserve(n); }
    void clear();
    // Keeps the rows whose flag is clear, in order; flags.size() == size().
    void Compact(const std::vector<char>& remove);
    // Row i becomes the old row order[i].
    void Permute(const std::vector<std::uint32_t>& order);

    operator std::vector<std::string>() const;  // NOLINT: the texts, row by row
    bool operator==(const std::vector<std::string>& texts) const;

private:
    std::vector<std::uint32_t> ids_;
    std::vector<std::string> table_;
    std::vector<FolderIdentity> identities_;  // by number, beside table_
    std::unordered_map<std::string, std::uint32_t> index_;
    std::uint32_t last_ = UINT32_MAX;  // the last folder interned: rows come folder by folder
};

struct FileList {
    std::vector<std::string> names;     // file name with extension, no folder
    std::vector<std::string> newNames;  // proposed new name, written by the rules
    FolderColumn folders;               // folder ending in "/"

    // Column 1 "新文件名": whether the row shows newNames[r] (else the cell is empty).
    std::vector<char> shownNew;
    std::vector<RenameState> renameStates;  // column 3 "命名状态"
    std::vector<StateIcon> stateIcons;      // column 3 icon
    std::vector<TagState> tagStates;        // column 4 "MP3标签状态"
    IssueColumn conflicts;  // column 1: why the previewed new name would fail
    IssueColumn failures;   // column 3: why the last batch failed for the row

    int count() const { return static_cast<int>(names.size()); }

    void AppendRow(std::string name, std::string_view folder);
    // Appends a row of a folder already interned in `folders`.
    void AppendRowInFolder(std::string name, std::uint32_t folderId);
    // Appends `count` rows of one folder, row k named nameOf(k), column by column.
    void AppendRowsInFolder(std::size_t count, std::uint32_t folderId,
                            const std::function<std::string(std::size_t)>& nameOf);
    void RemoveRow(int r);
    // Removes every row whose flag is set, in one pass; flags.size() == count().
    void RemoveRows(const std::vector<char>& remove);
    // Puts the rows in a new order, every column alike: row i becomes the old row order[i]
    // (a permutation of 0..count()-1).
    void PermuteRows(const std::vector<std::uint32_t>& order);
    void Clear();
    void Reserve(std::size_t n);

    const std::string& FolderOf(int r) const { return folders[static_cast<std::size_t>(r)]; }
    std::string PathOf(int r) const { return FolderOf(r) + names[static_cast<std::size_t>(r)]; }
    // Column 1 as shown: the row's new name, or empty.
    const std::string& ShownNewName(int r) const;
    void SetShownNew(int r, bool shown) { shownNew[static_cast<std::size_t>(r)] = shown ? 1 : 0; }
    // Columns 3 and 4 as shown, row by row.
    std::vector<std::string> RenameStateTexts() const;
    std::vector<std::string> TagStateTexts() const;
};

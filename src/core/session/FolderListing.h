#pragma once
// The plain work behind the three ways of adding files: a chosen folder, the files picked
// in the open dialog, and paths dropped onto the main window. Each appends rows at the end
// of the list and returns how many; the caller shows rows [count before, count) and runs
// the preview.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "rename/BatchProgress.h"
#include "rename/JournalFormat.h"
#include "session/AppState.h"

// `folder` with a "/" at its end (unchanged when it has one already, or is empty).
std::string WithTrailingSlash(std::string folder);
// The part of a path up to and including its last "/"; empty when it has none.
std::string FolderOfPath(std::string_view path);
// The part of a path after its last "/".
std::string NameOfPath(std::string_view path);

// The names of the entries of `folder` that are not folders: hidden files, links to files
// and dangling links included; links to folders excluded; no descent; the temporary
// files of an interrupted tag write (".name.tq-XXXXXX") left out. Names are readdir's
// bytes, sorted with ASCII letters compared as upper case, then by plain byte order.
// Empty when the folder cannot be read or is the empty text (no folder chosen).
// `tick`, when given, is called now and then while the folder is read.
std::vector<std::string> ListFolderFiles(const std::string& folder,
                                         const std::function<void()>& tick = {});

// Whether the sort of ListFolderFiles puts `a` before `b`.
bool FileNameLess(std::string_view a, std::string_view b);

// Folders with more files than this are appended in twentieths, with progress between.
constexpr std::size_t kAddInBlocksAbove = 100000;

// What a window shows while a large folder is added. Every callback may be empty.
struct AddProgress {
    // Called now and then while the folder is read and sorted.
    std::function<void()> tick;
    // Called after each twentieth of the rows of a folder of more than `inBlocksAbove`
    // files is appended, with the list's row count and the twentieths done (1 to 20).
    std::function<void(int rowCount, int blocks)> rowsAdded;
    // Called with rowsAdded, with the folder's rows appended so far and its file count.
    std::function<void(std::size_t added, std::size_t total)> counted;
    std::size_t inBlocksAbove = kAddInBlocksAbove;
    // Read after the folder is listed and after every twentieth: once it is requested, no
    // more rows are appended (those appended stay) and no further folder is read.
    const BatchCancel* cancel = nullptr;

    bool CancelRequested() const { return cancel && cancel->Requested(); }
};

// Appends every file of `folder` with the folder ending in "/". Rows are whole at every
// call of `progress`. `identities`, when given, receives the identity of every row appended,
// in row order, from the same pass over the folder (the inode numbers the listing gave,
// the device the folder's), once a stat of the first row's file gave the same; it is left
// empty where the listing gives no numbers or they are not stat's (some stacked file
// systems), and the caller looks the files up itself.
int AddFolderFiles(AppState& state, const std::string& folder, const AddProgress& progress = {},
                   std::vector<FileIdentity>* identities = nullptr);

// Appends the files chosen in the open dialog, given as full paths, each with its own
// folder. Nothing is checked: a file that vanished fails when it is renamed.
int AddChosenFiles(AppState& state, const std::vector<std::string>& paths);

// Appends dropped paths: first every path that names a file, in the order dropped, each
// with its own folder; then the files of every path that names a folder, folder after
// folder in the order dropped. A path that names nothing adds nothing.
int AddDroppedPaths(AppState& state, const std::vector<std::string>& paths,
                    const AddProgress& progress = {});

// "dir.txt" in the program's folder: the folder the open dialog was last used in.
std::string LastFolderFilePath(const std::string& programFolder);
// Its line, or empty when the file is missing or unreadable.
std::string ReadLastFolder(const std::string& programFolder);
// Replaces its content by `folder`; false when it cannot be written (read-only folder).
bool WriteLastFolder(const std::string& programFolder, const std::string& folder);

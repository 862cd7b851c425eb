#pragma once
// Giving the files of the last rename batch their previous names back.
#include "list/FileList.h"
#include "platform/FileSystem.h"
#include "rename/FolderIdentities.h"
#include "rename/RenameBatch.h"
#include "list/UndoRecord.h"

// Renames the file of every row back to its entry of the undo record (entry r belongs to
// row r; the record is kept aligned when rows are removed or appended), taking the batch's
// moves back newest first: in reverse row order, or through the reverse of an ordered
// plan (so a chain or an exchange of names undoes cleanly). A row with an empty entry, or
// none, fails without a file operation; a failed row gets its reason in `failures`. An undone row takes the restored
// name into names; column 3 reads "撤消成功" or "撤消失败". New names are left alone and
// the record is not changed. A row that a stopped batch did not reach keeps "未更名".
// Returns the number of rows undone.
// `observer` is told about the undo's plan and moves as RenameAll's is (the journal).
int UndoLastRename(FileList& files, const UndoRecord& undo, const BatchProgress& progress = {},
                   RenameCalls& calls = SystemRenameCalls(), RenameObserver* observer = nullptr);

// The plan UndoLastRename runs, and UndoLastRename of a plan made by it (so that a caller can
// begin a journal of the plan before anything moves).
RenamePlan PlanUndo(const FileList& files, const UndoRecord& undo);
// The same, leaving out the rows set in `leave`: they are refused as FileReplaced.
RenamePlan PlanUndo(const FileList& files, const UndoRecord& undo, const std::vector<char>& leave);

// By row, whether the name the batch gave the row's file now holds another file: its
// identity, looked up in `lookup` (which may hold a listing of a folder taken ahead), is not
// the one the record keeps. A row without a recorded identity, or whose name holds no file,
// is not marked (the undo then finds out for itself). `current` receives the identity found
// under each looked-up row's name, by row. All unmarked when the record has no identities.
std::vector<char> RowsReplacedSinceTheBatch(const FileList& files, const UndoRecord& undo,
                                            IdentityLookup& lookup, std::vector<FileIdentity>& current);
int UndoPlanned(FileList& files, const UndoRecord& undo, RenamePlan& plan,
                const BatchProgress& progress, RenameCalls& calls, RenameObserver* observer);

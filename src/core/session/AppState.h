#pragma once
// Program-wide state: created by main, passed by reference to every window and command.
#include <string>
#include <vector>

#include "list/FileList.h"
#include "list/UndoRecord.h"
#include "rename/FolderSnapshots.h"
#include "settings/Settings.h"

struct AppState {
    Settings settings;
    FileList files;
    UndoRecord undo;
    // The listings of the rows' folders that the preview checks new names against, taken
    // when a folder is added and kept while the folder is unchanged.
    FolderSnapshots snapshots;

    // The executable's folder, ending in "/", where HELP.CHM is looked for. main() sets
    // it; tests point it at a temporary folder.
    std::string programFolder;
    // Folder holding config.ini and dir.txt, ending in "/": the program's folder in
    // portable use, else the user's configuration folder (ChooseSettingsFolder). Empty:
    // the same as programFolder.
    std::string settingsFolder;

    const std::string& SettingsFolder() const
    {
        return settingsFolder.empty() ? programFolder : settingsFolder;
    }

    // Folder of the rename journals (DefaultJournalFolder() in the programs); empty: no
    // journal, as in tests that do not look at it.
    std::string journalFolder;
    // Set by the programs: no batch runs without its journal, not even when no journal
    // folder could be found (journalFolder empty).
    bool journalRequired = false;
};

// Removes the flagged rows from the list and their entries from the undo record.
void RemoveRows(AppState& state, const std::vector<char>& remove);
// Appends a row and keeps the undo record aligned (an appended row has nothing to undo).
void AppendRow(AppState& state, std::string name, std::string_view folder);
// The same for a folder already interned in state.files.folders.
void AppendRow(AppState& state, std::string name, std::uint32_t folderId);
// Appends `count` rows of one folder, row k named nameOf(k).
void AppendRows(AppState& state, std::size_t count, std::uint32_t folderId,
                const std::function<std::string(std::size_t)>& nameOf);

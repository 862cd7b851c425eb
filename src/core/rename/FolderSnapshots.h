#pragma once
// The listings of the folders the previews look at, kept while each folder stays unchanged.
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/FolderReader.h"
#include "rename/EntryTable.h"

// The entries of the folders the previews look at. A folder is listed once and its listing
// kept while the folder stays the same folder with the same modification time; a listing
// taken too soon after that time for the file system's clock to tell a later change apart
// (a tick on local disks, two seconds on FAT and network file systems) is not trusted
// again, so it is taken anew.
class FolderSnapshots {
public:
    // Folders are read through `reader` (the system's unless a test gives its own).
    explicit FolderSnapshots(FolderReader& reader = SystemFolderReader()) : reader_(&reader) {}

    struct Folder {
        enum State { Listed, Missing, Unreadable } state = Missing;
        long nameMax = 255;
        EntryTable entries;
        // What the folder looked like when it was listed.
        unsigned long long device = 0, inode = 0;
        // The folder the listing itself read (it may differ from device and inode, read
        // before it, when the folder was replaced between the two).
        FolderIdentity identity;
        long long mtimeSec = 0, mtimeNsec = 0;
        bool trusted = false;  // listed long enough after its last change
        // Working space of NothingConflicts: which entries a row has claimed.
        mutable std::vector<unsigned char> claimed;
        std::uint64_t generation = 0;  // distinct for every listing taken
    };

    // The kept listing of `folder` while it holds, else a new one.
    const Folder& Get(const std::string& folder);
    // Lists `folder` anew whatever was kept, calling `visit` for every entry on the way
    // (the list of files is filled from the same pass). `tick` as for ListFolderEntries;
    // `inodes`, when given, receives every visited entry's inode number as listed, in the
    // order visited (FolderListingInfo::inodes; left empty by readers that give none).
    const Folder& Relist(const std::string& folder, const FolderEntryVisitor& visit,
                         const std::function<void()>& tick = {},
                         std::vector<std::uint64_t>* inodes = nullptr);
    // Drops every listing and the working space (the list was emptied).
    void Forget();

    // The rows whose files were last found listed, once each, as a hash over their folders'
    // listings and their names: while it stays the same, they need no lookup.
    std::uint64_t verifiedSources = 0;
    // Whether the marks of the last check may have marked a row: only the check marks rows,
    // so while it is false the list holds no mark and a check without conflicts has none to
    // clear.
    bool rowsMayBeMarked = true;
    std::uint64_t nextGeneration = 1;

private:
    // Lists `folder` into its entry; `now` and `stamp` were read, in that order, before.
    const Folder& ListAnew(const std::string& folder, const FolderEntryVisitor& visit,
                           const std::function<void()>& tick, const ClockTime& now,
                           const FolderStamp& stamp, std::vector<std::uint64_t>* inodes = nullptr);
    FolderReader* reader_;
    std::unordered_map<std::string, Folder> folders_;
};

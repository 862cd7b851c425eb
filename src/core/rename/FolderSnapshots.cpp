/*
 * Keeps one listing per folder and reuses it while the listing is trusted and the folder's device,
 * inode and modification time match a fresh stamp. Get checks the stamp first. Relist always lists
 * again, passing each entry to a visitor. Both go through ListAnew, which refills the kept entry
 * in place.
 */
#include "rename/FolderSnapshots.h"

const FolderSnapshots::Folder& FolderSnapshots::Get(const std::string& folder)
{
    // The clock is read before the folder's time, as a new listing needs it.
    const ClockTime now = reader_->Now();
    const FolderStamp stamp = reader_->Stamp(folder);
    const auto found = folders_.find(folder);
    if (found != folders_.end()) {
        const Folder& f = found->second;
        // A listing not marked trusted is redone even when the stamp matches.
        if (stamp.exists && f.trusted && f.state == Folder::Listed && f.device == stamp.device &&
            f.inode == stamp.inode && f.mtimeSec == stamp.mtimeSec && f.mtimeNsec == stamp.mtimeNsec)
            return f;
    }
    return ListAnew(folder, {}, {}, now, stamp);
}

const FolderSnapshots::Folder& FolderSnapshots::Relist(const std::string& folder,
                                                       const FolderEntryVisitor& visit,
                                                       const std::function<void()>& tick,
                                                       std::vector<std::uint64_t>* inodes)
{
    const ClockTime now = reader_->Now();
    return ListAnew(folder, visit, tick, now, reader_->Stamp(folder), inodes);
}

const FolderSnapshots::Folder& FolderSnapshots::ListAnew(const std::string& folder,
                                                         const FolderEntryVisitor& visit,
                                                         const std::function<void()>& tick,
                                                         const ClockTime& now, const FolderStamp& stamp,
                                                         std::vector<std::uint64_t>* inodes)
{
    Folder& f = folders_[folder];
    const std::size_t before = f.entries.size();
    f = Folder{};
    // The old size is read before the reset, and about 16 name bytes are reserved per entry.
    f.entries.Reserve(before, before * 16);  // a folder listed again is about as large
    if (!stamp.exists) {
        // A missing folder keeps no entries and gets no stamp.
        f.state = Folder::Missing;
        return f;
    }
    FolderListingInfo info;
    info.inodes = inodes;
    bool fits = true;
    const bool listed = reader_->List(
        folder,
        [&](std::string_view name, bool isFolder, bool isListedFile) {
            // Add runs for every name even after one fails, so the visitor still sees every entry,
            // while `fits` stays false.
            fits = f.entries.Add(name, isFolder) && fits;
            if (visit)
                visit(name, isFolder, isListedFile);
        },
        info, tick);
    // Built even for a partial listing, so the names that did fit can be found.
    f.entries.Build();
    f.state = listed && fits ? Folder::Listed : Folder::Unreadable;
    f.nameMax = info.nameMax;
    f.identity = info.folder;
    // Each listing gets a new number, even a relisting of the same folder.
    f.generation = nextGeneration++;
    f.device = stamp.device;
    f.inode = stamp.inode;
    f.mtimeSec = stamp.mtimeSec;
    f.mtimeNsec = stamp.mtimeNsec;
    // A change made after `now` leaves a later time than the one kept, provided the kept
    // time lies further back than the file system's clock can tell apart.
    const long long age = (now.sec - stamp.mtimeSec) * 1'000'000'000LL + (now.nsec - stamp.mtimeNsec);
    // The folder actually listed must also be the one stamped; otherwise it was replaced in
    // between.
    f.trusted = age > info.timeGranularityNs && info.folder.device == f.device &&
                info.folder.inode == f.inode;
    return f;
}

void FolderSnapshots::Forget()
{
    // Drops every listing and resets verifiedSources.
    folders_.clear();
    verifiedSources = 0;
}

#pragma once
// The identities (device and inode) of the files of a batch, looked up by name one folder
// at a time: a folder with many rows is read once (readdir's inode numbers) instead of one
// stat per name.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/FileSystem.h"
#include "rename/EntryTable.h"
#include "rename/JournalFormat.h"

// How large a folder's listing is expected to be (its entries and the bytes of their
// names), so that the listing's memory is had in one piece: a folder of 100,000 names read
// into growing blocks copied itself over and faulted in each new block, which took longer
// than reading the folder. Zero where nothing is known.
struct ListingSize {
    std::size_t entries = 0;
    std::size_t nameBytes = 0;
};

class IdentityLookup {
public:
    IdentityLookup() = default;
    ~IdentityLookup() { Close(); }
    IdentityLookup(const IdentityLookup&) = delete;
    IdentityLookup& operator=(const IdentityLookup&) = delete;

    // Lists `folder` before the batch's plan is known (on another thread while the plan is
    // made); the first Use of the same folder takes the listing over.
    void ListAhead(const std::string& folder, FolderIdentity listed, ListingSize expected = {});

    // Makes `folder` the one names are looked up in, unless it is already, listing it
    // when `rows` of the batch are in it. Where the listing's number for `probe` is not the
    // one stat gives (some stacked file systems), every name is stat'ed instead. A folder
    // that is not the one `listed` identifies (when known) gives no identities.
    void Use(std::string_view folder, FolderIdentity listed, std::size_t rows, std::string_view probe);

    // The identity of `name` in the folder in use; 0/0 when there is no such entry.
    FileIdentity Get(std::string_view name) const;

    // Folders with fewer rows than this are looked up name by name.
    static constexpr std::size_t kListAtRows = 64;

private:
    bool ReadEntries(ListingSize expected);
    bool ProbeMatches(std::string_view probe) const;
    void Open(std::string_view folder, FolderIdentity listed);
    void Close();

    std::string folder_;
    FolderIdentity expected_;
    int fd_ = -1;
    bool listed_ = false;  // names are looked up in the listing
    bool read_ = false;    // the listing is whole
    bool ahead_ = false;   // listed ahead, not yet checked against a probe
    std::uint64_t device_ = 0;
    EntryTable names_;
    std::vector<std::uint64_t> inodes_;  // by entry number in names_
};

// A listing of one folder for the lookup (IdentityLookup::ListAhead), taken on a thread of
// its own from construction, so that it runs while the batch is read or planned. Throws
// std::system_error when no thread can be had.
class IdentityListingAhead {
public:
    // A listing of `folder` begun on its own thread; null for no folder, or when no thread
    // can be had (the caller then lists the folder itself when it needs it).
    static std::unique_ptr<IdentityListingAhead> Start(std::string folder, FolderIdentity listed,
                                                       ListingSize expected = {});

    IdentityListingAhead(std::string folder, FolderIdentity listed, ListingSize expected);
    ~IdentityListingAhead();
    IdentityListingAhead(const IdentityListingAhead&) = delete;
    IdentityListingAhead& operator=(const IdentityListingAhead&) = delete;

    // The lookup with the listing, once it is done.
    IdentityLookup& Take();

private:
    IdentityLookup lookup_;
    std::thread thread_;  // last: started once the lookup exists
};

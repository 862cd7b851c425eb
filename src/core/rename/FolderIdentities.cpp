#include "rename/FolderIdentities.h"

#include <system_error>
#include <utility>

#include "platform/FileCalls.h"
#include "platform/LargeTables.h"

namespace {

FileIdentity IdentityOf(int dirFd, const std::string& name)
{
    FileIdentity identity;
    if (!IdentityOfEntry(dirFd, name, identity.device, identity.inode))
        return {};
    return identity;
}

}  // namespace

void IdentityLookup::ListAhead(const std::string& folder, FolderIdentity listed, ListingSize expected)
{
    Open(folder, listed);
    read_ = fd_ >= 0 && ReadEntries(expected);
    ahead_ = true;
}

void IdentityLookup::Use(std::string_view folder, FolderIdentity listed, std::size_t rows, std::string_view probe)
{
    if (fd_ >= 0 && folder == folder_ && listed == expected_) {
        if (std::exchange(ahead_, false))
            listed_ = read_ && rows >= kListAtRows && ProbeMatches(probe);
        return;
    }
    Open(folder, listed);
    if (fd_ >= 0 && rows >= kListAtRows && ReadEntries({rows, rows * 16}))
        listed_ = ProbeMatches(probe);
}

FileIdentity IdentityLookup::Get(std::string_view name) const
{
    if (listed_) {
        const int e = names_.IndexOf(name, EntryTable::HashOf(name));
        return e < 0 ? FileIdentity{} : FileIdentity{device_, inodes_[static_cast<std::size_t>(e)]};
    }
    return IdentityOf(fd_, std::string(name));
}

// One pass over the folder gives every entry's inode (the folder's device is the entries'
// device but for a mount point, which the probe catches). False when the folder could not
// be read whole.
bool IdentityLookup::ReadEntries(ListingSize expected)
{
    std::uint64_t inode = 0;
    if (!IdentityOfOpenFile(fd_, device_, inode))
        return false;
    // Room for a few more entries than expected (the folder holds files beyond the batch's).
    const std::size_t entries = expected.entries + expected.entries / 16 + 64;
    names_.Reserve(entries, expected.nameBytes + expected.nameBytes / 16 + 1024, true);
    ReserveLarge(inodes_, entries);
    bool whole = true;
    const bool read = ListEntryInodes(fd_, [this, &whole](const char* name, std::uint64_t number) {
        if (!names_.Add(name, false)) {
            whole = false;
            return false;
        }
        inodes_.push_back(number);
        return true;
    });
    whole = whole && read;
    if (whole)
        names_.Build();
    return whole;
}

// Whether the listing's number for `probe` is the one stat gives.
bool IdentityLookup::ProbeMatches(std::string_view probe) const
{
    const int e = names_.IndexOf(probe, EntryTable::HashOf(probe));
    return e >= 0 &&
           IdentityOf(fd_, std::string(probe)) == FileIdentity{device_, inodes_[static_cast<std::size_t>(e)]};
}

// Makes `folder` the one in use, nothing known of it yet. A folder that is not the one its
// rows were listed from gives no identities: the batch renames nothing there.
void IdentityLookup::Open(std::string_view folder, FolderIdentity listed)
{
    Close();
    folder_ = folder;
    expected_ = listed;
    fd_ = OpenFolderForLookups(folder_);
    FileIdentity opened;
    if (fd_ >= 0 && listed.known() &&
        (!IdentityOfOpenFile(fd_, opened.device, opened.inode) || opened.device != listed.device ||
         opened.inode != listed.inode)) {
        CloseFile(fd_);
        fd_ = -1;
    }
}

void IdentityLookup::Close()
{
    CloseFile(fd_);
    fd_ = -1;
    listed_ = false;
    read_ = false;
    ahead_ = false;
    names_ = EntryTable();
    inodes_.clear();
}

std::unique_ptr<IdentityListingAhead> IdentityListingAhead::Start(std::string folder, FolderIdentity listed,
                                                                  ListingSize expected)
{
    if (folder.empty())
        return nullptr;
    try {
        return std::make_unique<IdentityListingAhead>(std::move(folder), listed, expected);
    } catch (const std::system_error&) {
        return nullptr;
    }
}

IdentityListingAhead::IdentityListingAhead(std::string folder, FolderIdentity listed, ListingSize expected)
    : thread_([this, folder = std::move(folder), listed, expected] { lookup_.ListAhead(folder, listed, expected); })
{
}

IdentityListingAhead::~IdentityListingAhead()
{
    if (thread_.joinable())
        thread_.join();
}

IdentityLookup& IdentityListingAhead::Take()
{
    if (thread_.joinable())
        thread_.join();
    return lookup_;
}

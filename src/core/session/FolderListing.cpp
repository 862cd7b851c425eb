#include "session/FolderListing.h"

#include <algorithm>
#include <cstdint>

#include "platform/AtomicFile.h"
#include "platform/EntryStatus.h"
#include "platform/FileSystem.h"

namespace {
unsigned char UpperAscii(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') ? static_cast<unsigned char>(u - 'a' + 'A') : u;
}
}  // namespace

std::string WithTrailingSlash(std::string folder)
{
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

std::string FolderOfPath(std::string_view path)
{
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

std::string NameOfPath(std::string_view path)
{
    const auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

bool FileNameLess(std::string_view a, std::string_view b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char x = UpperAscii(a[i]), y = UpperAscii(b[i]);
        if (x != y)
            return x < y;
    }
    if (a.size() != b.size())
        return a.size() < b.size();
    // Equal but for letter case: plain byte order, so the order never depends on readdir.
    return a < b;
}

namespace {
// The first 8 bytes of a name with ASCII letters made upper case, as one big-endian number
// padded with zero bytes: ordering by it agrees with FileNameLess wherever it differs, so
// the sort compares whole names only for names that share their first 8 bytes.
std::uint64_t SortKey(std::string_view name)
{
    std::uint64_t key = 0;
    const std::size_t n = std::min<std::size_t>(name.size(), 8);
    for (std::size_t i = 0; i < 8; ++i)
        key = (key << 8) | (i < n ? UpperAscii(name[i]) : 0u);
    return key;
}

// The numbers of `numbers` ordered by the names that nameAt gives for them.
template <typename NameAt>
void SortByName(std::vector<std::uint32_t>& numbers, const NameAt& nameAt)
{
    struct Entry {
        std::uint64_t key;
        std::uint32_t number;
    };
    std::vector<Entry> order(numbers.size());
    for (std::size_t i = 0; i < numbers.size(); ++i)
        order[i] = {SortKey(nameAt(numbers[i])), numbers[i]};
    std::sort(order.begin(), order.end(), [&nameAt](const Entry& a, const Entry& b) {
        if (a.key != b.key)
            return a.key < b.key;
        return FileNameLess(nameAt(a.number), nameAt(b.number));
    });
    for (std::size_t i = 0; i < numbers.size(); ++i)
        numbers[i] = order[i].number;
}

void SortFileNames(std::vector<std::string>& names)
{
    std::vector<std::uint32_t> order(names.size());
    for (std::size_t i = 0; i < names.size(); ++i)
        order[i] = static_cast<std::uint32_t>(i);
    SortByName(order, [&names](std::uint32_t i) -> std::string_view { return names[i]; });
    std::vector<std::string> sorted;
    sorted.reserve(names.size());
    for (const std::uint32_t i : order)
        sorted.push_back(std::move(names[i]));
    names = std::move(sorted);
}
}  // namespace

namespace {
// Keeps the entries the list takes as files; what an interrupted tag write left behind is
// not a file of the user's.
FolderEntryVisitor FileCollector(std::vector<std::string>& names)
{
    return [&names](std::string_view name, bool, bool isListedFile) {
        if (isListedFile && !IsTemporaryFileName(name))
            names.emplace_back(name);
    };
}
}  // namespace

std::vector<std::string> ListFolderFiles(const std::string& folder, const std::function<void()>& tick)
{
    std::vector<std::string> names;
    if (folder.empty())  // no folder chosen
        return names;
    FolderListingInfo info;
    ListFolderEntries(folder, FileCollector(names), info, tick);
    if (tick)
        tick();
    SortFileNames(names);
    return names;
}

int AddFolderFiles(AppState& state, const std::string& folder, const AddProgress& progress,
                   std::vector<FileIdentity>* identities)
{
    if (identities)
        identities->clear();
    const std::string withSlash = WithTrailingSlash(folder);
    if (withSlash.empty())  // no folder chosen
        return 0;
    // One pass over the folder gives both the listing that the preview's check of new names
    // works from and the rows: the files are taken by their numbers in that listing, sorted
    // by name, and each name is copied once, into its row.
    std::vector<std::uint32_t> files;
    std::uint32_t seen = 0;
    std::vector<std::uint64_t> inodes;  // by entry, when the caller wants identities
    const auto& listing = state.snapshots.Relist(
        withSlash,
        [&](std::string_view name, bool, bool isListedFile) {
            if (isListedFile && !IsTemporaryFileName(name))
                files.push_back(seen);
            ++seen;
        },
        progress.tick, identities ? &inodes : nullptr);
    if (progress.tick)
        progress.tick();
    if (progress.CancelRequested())
        return 0;
    std::vector<std::string> spare;  // the names, when the listing could not keep them all
    const bool fromSpare = listing.entries.size() != seen;
    // A plain lambda, not a std::function: it is called once a row and a few times a row
    // in the sort.
    const auto nameAt = [&listing, &spare, fromSpare](std::uint32_t i) -> std::string_view {
        return fromSpare ? std::string_view(spare[i]) : listing.entries.NameAt(i);
    };
    if (fromSpare) {
        spare = ListFolderFiles(withSlash, progress.tick);
        files.resize(spare.size());
        for (std::size_t i = 0; i < spare.size(); ++i)
            files[i] = static_cast<std::uint32_t>(i);
    } else {
        SortByName(files, nameAt);
    }

    const std::uint32_t folderId = state.files.folders.Intern(withSlash);
    // The rows are the files of the folder this listing read: a batch renames in no other.
    state.files.folders.SetIdentity(folderId, listing.identity);
    const std::size_t total = files.size();
    state.files.Reserve(static_cast<std::size_t>(state.files.count()) + total);
    // Rows go in by twentieths when the caller shows progress, else in one block; each
    // block is whole before the progress is told.
    const bool inBlocks = total > progress.inBlocksAbove && progress.rowsAdded;
    const int blocks = inBlocks ? 20 : 1;
    std::size_t done = 0;
    for (int block = 1; block <= blocks; ++block) {
        const std::size_t end = total * static_cast<std::size_t>(block) / static_cast<std::size_t>(blocks);
        AppendRows(state, end - done, folderId,
                   [&](std::size_t k) { return std::string(nameAt(files[done + k])); });
        done = end;
        if (inBlocks) {
            progress.rowsAdded(state.files.count(), block);
            if (progress.counted)
                progress.counted(done, total);
            if (progress.CancelRequested())
                break;
        }
    }
    if (identities && !fromSpare && inodes.size() == seen && done > 0) {
        const std::uint64_t device = listing.identity.device;
        const EntryStatus probe = StatusOfEntry(withSlash + std::string(nameAt(files[0])));
        if (probe.exists && probe.device == device && probe.inode == inodes[files[0]]) {
            identities->reserve(done);
            for (std::size_t k = 0; k < done; ++k)
                identities->push_back({device, inodes[files[k]]});
        }
    }
    return static_cast<int>(done);
}

namespace {
// Appends the row of a file given by its path; its folder, when new to the list, is
// identified as its path leads now, so that a batch renames in no other folder.
void AppendPathRow(AppState& state, const std::string& path)
{
    const std::string folder = FolderOfPath(path);
    FolderColumn& folders = state.files.folders;
    const std::uint32_t id = folders.Intern(folder);
    if (!folders.identities()[id].known())
        folders.SetIdentity(id, IdentityOfFolder(folder));
    AppendRow(state, NameOfPath(path), id);
}
}  // namespace

int AddChosenFiles(AppState& state, const std::vector<std::string>& paths)
{
    state.files.Reserve(static_cast<std::size_t>(state.files.count()) + paths.size());
    for (const auto& path : paths)
        AppendPathRow(state, path);
    return static_cast<int>(paths.size());
}

int AddDroppedPaths(AppState& state, const std::vector<std::string>& paths,
                    const AddProgress& progress)
{
    std::vector<const std::string*> folders;
    int added = 0;
    for (const auto& path : paths) {
        // A path with a "/" at its end names a folder, or nothing.
        const PathKind kind = KindOfPath(path);
        if (kind == PathKind::File && !path.empty() && path.back() != '/') {
            AppendPathRow(state, path);
            ++added;
        } else if (kind == PathKind::Folder) {
            folders.push_back(&path);
        }
    }
    for (const std::string* folder : folders) {
        if (progress.CancelRequested())
            break;
        added += AddFolderFiles(state, *folder, progress);
    }
    return added;
}

std::string LastFolderFilePath(const std::string& programFolder)
{
    return WithTrailingSlash(programFolder) + "dir.txt";
}

std::string ReadLastFolder(const std::string& programFolder)
{
    std::string line;
    ReadFirstLine(LastFolderFilePath(programFolder), line);
    return line;
}

bool WriteLastFolder(const std::string& programFolder, const std::string& folder)
{
    return WriteSingleLine(LastFolderFilePath(programFolder), folder);
}

#include "list/FolderListing.h"

#include <algorithm>
#include <cstdint>

#include "platform/AtomicFile.h"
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
std::uint64_t SortKey(const std::string& name)
{
    std::uint64_t key = 0;
    const std::size_t n = std::min<std::size_t>(name.size(), 8);
    for (std::size_t i = 0; i < 8; ++i)
        key = (key << 8) | (i < n ? UpperAscii(name[i]) : 0u);
    return key;
}

void SortFileNames(std::vector<std::string>& names)
{
    struct Entry {
        std::uint64_t key;
        std::uint32_t index;
    };
    std::vector<Entry> order(names.size());
    for (std::size_t i = 0; i < names.size(); ++i)
        order[i] = {SortKey(names[i]), static_cast<std::uint32_t>(i)};
    std::sort(order.begin(), order.end(), [&names](const Entry& a, const Entry& b) {
        if (a.key != b.key)
            return a.key < b.key;
        return FileNameLess(names[a.index], names[b.index]);
    });
    std::vector<std::string> sorted;
    sorted.reserve(names.size());
    for (const Entry& e : order)
        sorted.push_back(std::move(names[e.index]));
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

int AddFolderFiles(AppState& state, const std::string& folder, const AddProgress& progress)
{
    const std::string withSlash = WithTrailingSlash(folder);
    if (withSlash.empty())  // no folder chosen
        return 0;
    // One pass over the folder gives both the rows and the listing that the preview's
    // check of the new names works from.
    std::vector<std::string> names;
    state.snapshots.Relist(withSlash, FileCollector(names), progress.tick);
    if (progress.tick)
        progress.tick();
    SortFileNames(names);
    state.files.Reserve(static_cast<std::size_t>(state.files.count()) + names.size());
    const std::uint32_t folderId = state.files.folders.Intern(withSlash);
    const std::size_t total = names.size();
    const bool inBlocks = total > progress.inBlocksAbove && progress.rowsAdded;
    std::size_t next = inBlocks ? 1 : 20;  // the next twentieth to report
    for (std::size_t i = 0; i < total; ++i) {
        AppendRow(state, std::move(names[i]), folderId);
        if (inBlocks && (i + 1) * 20 >= next * total) {
            const int blocks = static_cast<int>((i + 1) * 20 / total);
            progress.rowsAdded(state.files.count(), blocks);
            next = static_cast<std::size_t>(blocks) + 1;
        }
    }
    return static_cast<int>(total);
}

int AddChosenFiles(AppState& state, const std::vector<std::string>& paths)
{
    state.files.Reserve(static_cast<std::size_t>(state.files.count()) + paths.size());
    for (const auto& path : paths)
        AppendRow(state, NameOfPath(path), FolderOfPath(path));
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
            AppendRow(state, NameOfPath(path), FolderOfPath(path));
            ++added;
        } else if (kind == PathKind::Folder) {
            folders.push_back(&path);
        }
    }
    for (const std::string* folder : folders)
        added += AddFolderFiles(state, *folder, progress);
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

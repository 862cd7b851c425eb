#include "list/FolderListing.h"

#include <algorithm>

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

std::vector<std::string> ListFolderFiles(const std::string& folder)
{
    std::vector<std::string> names;
    if (folder.empty())  // no folder chosen
        return names;
    ListNonFolderEntries(folder, names);
    // What an interrupted tag write left behind is not a file of the user's.
    names.erase(std::remove_if(names.begin(), names.end(),
                               [](const std::string& n) { return IsTemporaryFileName(n); }),
                names.end());
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return FileNameLess(a, b); });
    return names;
}

int AddFolderFiles(AppState& state, const std::string& folder)
{
    const std::string withSlash = WithTrailingSlash(folder);
    auto names = ListFolderFiles(withSlash);
    state.files.Reserve(static_cast<std::size_t>(state.files.count()) + names.size());
    for (auto& name : names)
        AppendRow(state, std::move(name), withSlash);
    return static_cast<int>(names.size());
}

int AddChosenFiles(AppState& state, const std::vector<std::string>& paths)
{
    state.files.Reserve(static_cast<std::size_t>(state.files.count()) + paths.size());
    for (const auto& path : paths)
        AppendRow(state, NameOfPath(path), FolderOfPath(path));
    return static_cast<int>(paths.size());
}

int AddDroppedPaths(AppState& state, const std::vector<std::string>& paths)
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
        added += AddFolderFiles(state, *folder);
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

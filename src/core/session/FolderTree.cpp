/*
 * Walks a folder tree depth first. Each folder's files are appended through AddFolderFiles before
 * the walk descends into its subfolders in FileNameLess order. Walk carries the state, report and
 * progress shared by every level, plus the set of folders already entered and the running row
 * count. Loops and unreadable folders go into the report and are skipped together with everything
 * below them.
 */
#include "session/FolderTree.h"

#include <algorithm>
#include <set>
#include <utility>

#include "platform/FileSystem.h"

namespace {

struct Walk {
    AppState& state;
    FolderTreeReport& report;
    const AddProgress& progress;
    std::set<std::pair<std::uint64_t, std::uint64_t>> visited;
    int added = 0;

    void Visit(const std::string& folder)
    {
        const FolderIdentity identity = IdentityOfFolder(folder);
        // A folder whose identity is unknown is never recorded, so it is entered again each time
        // it is reached.
        if (identity.known() && !visited.emplace(identity.device, identity.inode).second) {
            report.loops.push_back(folder);
            return;
        }
        std::vector<std::string> subfolders;
        FolderListingInfo info;
        const bool listed = ListFolderEntries(
            folder,
            [&](std::string_view name, bool isFolder, bool) {
                if (isFolder)  // a link to a folder is not one: it is never followed
                    subfolders.emplace_back(name);
            },
            info, progress.tick);
        if (!listed) {
            report.unreadable.push_back(folder);
            return;
        }
        // Each folder is listed twice: once here for its subfolders, and once inside
        // AddFolderFiles for its files.
        added += AddFolderFiles(state, folder, progress);
        std::sort(subfolders.begin(), subfolders.end(),
                  [](const std::string& a, const std::string& b) { return FileNameLess(a, b); });
        for (const std::string& name : subfolders)
            Visit(folder + name + "/");
    }
};

}  // namespace

std::vector<std::string> FolderTreeReport::Lines() const
{
    std::vector<std::string> lines;
    for (const auto& folder : loops)
        lines.push_back("已跳过循环的文件夹：" + folder);
    for (const auto& folder : unreadable)
        lines.push_back("无法读取文件夹：" + folder);
    return lines;
}

int AddFolderTree(AppState& state, const std::string& folder, FolderTreeReport& report, const AddProgress& progress)
{
    Walk walk{state, report, progress, {}, 0};
    walk.Visit(WithTrailingSlash(folder));
    return walk.added;
}

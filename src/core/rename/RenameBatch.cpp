#include "rename/RenameBatch.h"

#include <cstdint>

#include "text/Numbers.h"

std::string ProgressBlocks(int blocks)
{
    std::string text;
    for (int i = 0; i < blocks; ++i)
        text += "■";
    return text;
}

void ProgressTracker::RowDone(int row)
{
    const auto blocks = static_cast<int>(std::int64_t{20} * (row + 1) / rowCount_);
    if (blocks <= shown_)
        return;
    shown_ = blocks;
    if (progress_)
        progress_(blocks);
}

bool RenameInFolder(FolderRenamer& renamer, const std::string& folder, const std::string& from,
                    const std::string& to)
{
    if (!IsValidFileName(from) || !IsValidFileName(to))
        return false;
    if (from == to)
        return true;
    return renamer.Rename(folder, from, to) == 0;
}

int RenameAll(FileList& files, UndoRecord& undo, const BatchProgress& progress,
              RenameCalls& calls)
{
    const int count = files.count();
    undo.names.assign(static_cast<std::size_t>(count), std::string());
    ProgressTracker tracker(count, progress);
    FolderRenamer renamer(calls);
    int succeeded = 0;
    for (int r = 0; r < count; ++r) {
        const auto i = static_cast<std::size_t>(r);
        if (RenameInFolder(renamer, files.folders[i], files.names[i], files.newNames[i])) {
            undo.names[i] = files.names[i];
            files.names[i] = files.newNames[i];
            files.renameStates[i] = "更名成功";
            files.stateIcons[i] = StateIcon::Ok;
            ++succeeded;
        } else {
            files.shownNewNames[i] = files.newNames[i];
            files.renameStates[i] = "更名失败";
            files.stateIcons[i] = StateIcon::Failed;
        }
        tracker.RowDone(r);
    }
    return succeeded;
}

BatchSummary BatchSummaryText(BatchKind kind, int total, int succeeded)
{
    BatchSummary summary;
    summary.title = "Tavrel-Quillon V2.0";
    const bool rename = kind == BatchKind::Rename;
    if (succeeded == total) {
        summary.icon = 64;
        summary.text = rename ? "文件更名完毕！" : "上一次的操作已经成功撤消！";
        return summary;
    }
    summary.icon = 48;
    summary.text = "文件总数：" + DecimalText(total) + " 个文件\r\n\r\n" + DecimalText(succeeded) +
                   (rename ? " 个文件更名成功！\r\n" : " 个文件撤消成功！\r\n") +
                   DecimalText(std::int64_t{total} - succeeded) +
                   (rename ? " 个文件更名失败！" : " 个文件撤消失败！");
    return summary;
}

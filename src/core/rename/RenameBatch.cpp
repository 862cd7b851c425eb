#include "rename/RenameBatch.h"

#include <cstdint>

#include "text/Numbers.h"

bool RenameInFolder(FolderRenamer& renamer, const std::string& folder, const std::string& from,
                    const std::string& to)
{
    if (!IsValidFileName(from) || !IsValidFileName(to))
        return false;
    if (from == to)
        return true;
    return renamer.Rename(folder, from, to) == 0;
}

RenamePlan PlanForRows(const FileList& files, int planned, bool ordered)
{
    return PlanRename(files.folders, files.names, files.newNames, planned,
                      PlanOptions{ordered, false});
}

int RenameAll(FileList& files, UndoRecord& undo, const BatchProgress& progress,
              RenameCalls& calls, const RenameOptions& options)
{
    RenamePlan plan = PlanForRows(files, files.count(), options.ordered);
    return RenamePlanned(files, undo, plan, progress, calls, options.observer);
}

int RenamePlanned(FileList& files, UndoRecord& undo, RenamePlan& plan,
                  const BatchProgress& progress, RenameCalls& calls, RenameObserver* observer)
{
    const int count = files.count();
    const BatchOutcome out = ExecutePlan(plan, files.folders, files.names, calls, progress, observer);

    undo.names.assign(static_cast<std::size_t>(count), std::string());
    undo.ordered = plan.ordered;
    files.conflicts.Reset(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i) {
        files.failures.Set(i, out.issues[i]);
        if (out.rows[i] == RowOutcome::Renamed || out.rows[i] == RowOutcome::Unchanged) {
            undo.names[i] = std::move(files.names[i]);
            files.names[i] = files.newNames[i];
            files.renameStates[i] = RenameState::Renamed;
            files.stateIcons[i] = StateIcon::Ok;
        } else {
            files.shownNew[i] = 1;
            files.renameStates[i] = RenameState::RenameFailed;
            files.stateIcons[i] = StateIcon::Failed;
        }
    }
    for (const auto& [row, temporary] : out.stranded) {
        const auto i = static_cast<std::size_t>(row);
        undo.names[i] = std::move(files.names[i]);
        files.names[i] = temporary;
    }
    return out.succeeded;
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

/*
 * Plans a rename of every row of a file list, runs the plan through ExecutePlan, and writes each
 * row's outcome back into the list and the undo record. RenameAll makes the plan and hands it to
 * RenamePlanned, which does the writing back. BatchDetailsText and the two summary functions then
 * turn the states RenamePlanned left, or the counts it returned, into the text of the summary box.
 */
#include "rename/RenameBatch.h"

#include <cstdint>

#include "platform/LargeTables.h"
#include "text/Numbers.h"

bool RenameInFolder(FolderRenamer& renamer, const std::string& folder, const std::string& from,
                    const std::string& to)
{
    // Validity is checked before equality, so an invalid name fails even when it equals the new
    // one.
    if (!IsValidFileName(from) || !IsValidFileName(to))
        return false;
    if (from == to)
        return true;
    // Only a zero result from the renamer counts as success.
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
    return RenamePlanned(files, undo, plan, progress, calls, options.observer, nullptr);
}

int RenamePlanned(FileList& files, UndoRecord& undo, RenamePlan& plan,
                  const BatchProgress& progress, RenameCalls& calls, RenameObserver* observer,
                  bool* cancelled)
{
    const int count = files.count();
    const BatchOutcome out = ExecutePlan(plan, files.folders, files.names, calls, progress, observer);
    if (cancelled)
        *cancelled = out.cancelled;

    // The record's names are written right after: a block of a million of them is offered
    // for huge pages first, a few page faults instead of thousands.
    if (undo.names.capacity() < static_cast<std::size_t>(count)) {
        undo.names = {};
        ReserveLarge(undo.names, static_cast<std::size_t>(count));
    }
    // Every row starts with an empty undo name; only rows that renamed or stayed fill theirs in
    // below, so failed and unreached rows keep it empty.
    undo.names.assign(static_cast<std::size_t>(count), std::string());
    undo.identities.clear();  // a journalled batch's caller gives them
    undo.ordered = plan.ordered;
    files.conflicts.Reset(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i) {
        files.failures.Set(i, out.issues[i]);
        switch (out.rows[i]) {
        case RowOutcome::Renamed:
        case RowOutcome::Unchanged:
            // The old name must be moved into the record before names takes the new one, or it
            // would be lost; an unchanged row records a name equal to its new one.
            undo.names[i] = std::move(files.names[i]);
            files.names[i] = files.newNames[i];
            files.renameStates[i] = out.rows[i] == RowOutcome::Unchanged ? RenameState::Unchanged : RenameState::Renamed;
            files.stateIcons[i] = StateIcon::Ok;
            break;
        case RowOutcome::NotReached:
            files.renameStates[i] = RenameState::NotRenamed;
            files.stateIcons[i] = StateIcon::None;
            break;
        // Every other outcome, including a file left under a temporary name, is a failure that
        // keeps the new name on show.
        default:
            files.shownNew[i] = 1;
            // The MP3 rule gave no name because the file has no tag: that, not a failed
            // rename, is what the row has to say.
            if (out.issues[i].problem == RowProblem::EmptyName && files.tagStates[i] == TagState::NoTag) {
                files.renameStates[i] = RenameState::NoTag;
                files.stateIcons[i] = StateIcon::None;
            } else {
                files.renameStates[i] = RenameState::RenameFailed;
                files.stateIcons[i] = StateIcon::Failed;
            }
            break;
        }
    }
    // This runs after the loop, so a stranded row's empty undo entry is overwritten with its old
    // name, and the list then shows the temporary name the file actually has, letting undo bring
    // it back.
    for (const auto& [row, temporary] : out.stranded) {
        const auto i = static_cast<std::size_t>(row);
        undo.names[i] = std::move(files.names[i]);
        files.names[i] = temporary;
    }
    return out.succeeded;
}

std::string BatchDetailsText(const FileList& files)
{
    std::string failed, unchanged, notRenamed;
    auto line = [&files](std::string& out, std::size_t r, const std::string& to, const std::string& what) {
        // Row numbers are shown 1-based: row index 0 reads "第 1 行".
        out += "第 " + GroupedDecimalText(static_cast<std::int64_t>(r) + 1) + " 行 " + files.names[r];
        if (!to.empty())
            out += " → " + to;
        out += "：" + what + "\n";
    };
    for (std::size_t r = 0; r < files.renameStates.size(); ++r) {
        switch (files.renameStates[r]) {
        case RenameState::RenameFailed:
        case RenameState::UndoFailed: {
            // A failure with no text of its own falls back to the text of the row's state.
            std::string why = FailureText(files.failures[r]);
            if (why.empty())
                why = TextOf(files.renameStates[r]);
            const bool rename = files.renameStates[r] == RenameState::RenameFailed;
            // Only a failed rename shows the name it wanted; a failed undo has no arrow part.
            line(failed, r, rename ? files.newNames[r] : std::string(), why);
            break;
        }
        case RenameState::NoTag: line(failed, r, {}, "无标签"); break;
        case RenameState::NotRenamed: line(notRenamed, r, {}, "未更名（更名已取消）"); break;
        case RenameState::Unchanged: line(unchanged, r, {}, "未改变"); break;
        default: break;
        }
    }
    std::string text = failed + notRenamed + unchanged;
    // Drops the newline ending the last line, so the text ends without an empty line.
    if (!text.empty())
        text.pop_back();
    return text;
}

BatchSummary CancelledSummaryText(int total, int succeeded, int notReached)
{
    BatchSummary summary;
    summary.title = "Tavrel-Quillon V2.0";
    summary.icon = 48;
    // Worked in 64 bits so the subtraction cannot overflow int; total 10, succeeded 6, not reached
    // 3 gives 1 failed.
    const std::int64_t failed = std::int64_t{total} - succeeded - notReached;
    summary.text = "更名已取消。\r\n\r\n文件总数：" + DecimalText(total) + " 个文件\r\n\r\n" +
                   DecimalText(succeeded) + " 个文件更名成功！\r\n" + DecimalText(failed) + " 个文件更名失败！\r\n" +
                   DecimalText(notReached) + " 个文件未更名。";
    return summary;
}

BatchSummary BatchSummaryText(BatchKind kind, int total, int succeeded)
{
    BatchSummary summary;
    summary.title = "Tavrel-Quillon V2.0";
    const bool rename = kind == BatchKind::Rename;
    // Zero rows with zero successes also counts as complete and takes the information icon.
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

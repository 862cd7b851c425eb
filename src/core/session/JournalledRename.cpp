#include "session/JournalledRename.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "rename/JournalObserver.h"
#include "rename/Undo.h"

namespace {

// Whether the program may run a batch without a journal: only when it asked for none (an
// empty folder, and no journal required).
bool NoJournalWanted(const AppState& state)
{
    return state.journalFolder.empty() && !state.journalRequired;
}

// The first level of `folder` that exists and is not a folder; `folder` itself when none
// is found.
std::string FirstNonFolder(const std::string& folder)
{
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string level = folder.substr(0, slash);
        if (!level.empty() && KindOfPath(level) == PathKind::File)
            return level;
        if (slash == std::string::npos)
            return folder;
    }
}

std::string Reason(const std::string& folder, int error)
{
    switch (error) {
    case ENOSPC: return "磁盘已满";
    case EDQUOT: return "磁盘配额已用完";
    case EROFS: return "只读文件系统";
    case EACCES:
    case EPERM: return "权限不足";
    case ENOTDIR: return FirstNonFolder(folder) + " 不是文件夹";
    case ENAMETOOLONG: return "路径过长";
    default: return std::strerror(error);
    }
}

// A program that requires a journal but has no journal folder runs no batch.
bool JournalMissing(const AppState& state, JournalledBatch& result)
{
    if (!state.journalRequired || !state.journalFolder.empty())
        return false;
    result.journalError = ENOENT;
    return true;
}

// The size of the listing of the folder of `row`: its rows and their names.
ListingSize RowFolderSize(const FileList& files, std::size_t row)
{
    const std::uint32_t id = files.folders.IdOf(row);
    ListingSize expected;
    for (std::size_t r = 0; r < files.names.size(); ++r)
        if (files.folders.IdOf(r) == id) {
            ++expected.entries;
            expected.nameBytes += files.names[r].size();
        }
    return expected;
}

// Starts listing the folder of `row` for the journal while the batch is planned, its
// memory sized for the rows of that folder.
void ListRowFolderAhead(JournalObserver& journal, const AppState& state, std::size_t row)
{
    const FileList& files = state.files;
    if (row >= static_cast<std::size_t>(files.count()) || NoJournalWanted(state))
        return;
    const std::uint32_t id = files.folders.IdOf(row);
    journal.ListAhead(files.folders[row], files.folders.identities()[id], RowFolderSize(files, row));
}

// Begins the journal of a planned batch; false, with the reason in `result`, when it
// cannot be begun: the batch then does not start.
bool BeginJournal(JournalObserver& journal, const RenamePlan& plan, const BeforeBatchHook& beforeBatch,
                  JournalledBatch& result)
{
    if (beforeBatch)
        beforeBatch();
    if (journal.Begin(plan))
        return true;
    result.journalError = journal.error();
    return false;
}

}  // namespace

JournalledBatch RenameAllJournalled(AppState& state, bool ordered, const BatchProgress& progress,
                                    RenameCalls& calls, const BeforeBatchHook& beforeBatch)
{
    JournalledBatch result;
    if (JournalMissing(state, result))
        return result;
    JournalObserver journal(state.journalFolder, JournalKind::Rename);
    // The plan starts from the first row: its folder is listed while the plan is made.
    ListRowFolderAhead(journal, state, 0);
    return RenameAllWithJournal(state, journal, ordered, progress, calls, beforeBatch);
}

JournalledBatch RenameAllWithJournal(AppState& state, JournalObserver& journal, bool ordered,
                                     const BatchProgress& progress, RenameCalls& calls,
                                     const BeforeBatchHook& beforeBatch)
{
    JournalledBatch result;
    if (JournalMissing(state, result))
        return result;
    FileList& files = state.files;
    RenamePlan plan = PlanForRows(files, files.count(), ordered);
    if (!BeginJournal(journal, plan, beforeBatch, result))
        return result;
    result.succeeded = RenamePlanned(files, state.undo, plan, progress, calls, &journal, &result.cancelled);
    state.undo.journalId = journal.journalId();
    // The identities the journal recorded, for the undo to know each file again by.
    state.undo.identities = journal.TakeRowIdentities();
    if (!state.undo.identities.empty())
        state.undo.identities.resize(static_cast<std::size_t>(files.count()));
    return result;
}

void MarkRowsNoRuleCouldName(FileList& files, const std::vector<std::pair<int, RowIssue>>& issues,
                             JournalledBatch& batch)
{
    if (!batch.started())
        return;
    for (const auto& [row, issue] : issues) {
        if (row < 0 || row >= files.count() || !issue)
            continue;
        const auto r = static_cast<std::size_t>(row);
        if (files.stateIcons[r] == StateIcon::Ok)
            --batch.succeeded;
        files.renameStates[r] = RenameState::RenameFailed;
        files.stateIcons[r] = StateIcon::Failed;
        files.failures.Set(r, issue);
    }
}

JournalledBatch UndoLastRenameJournalled(AppState& state, const BatchProgress& progress,
                                         RenameCalls& calls, const BeforeBatchHook& beforeBatch)
{
    JournalledBatch result;
    if (JournalMissing(state, result))
        return result;
    FileList& files = state.files;
    JournalObserver journal(state.journalFolder, JournalKind::Undo, state.undo.journalId);
    const bool known = !state.undo.identities.empty();
    // Undo starts from the last row: its folder is listed while the undo is planned, for
    // the journal, or, when the batch's journal recorded its files, to know them again.
    std::unique_ptr<IdentityListingAhead> ahead;
    if (files.count() > 0) {
        const auto last = static_cast<std::size_t>(files.count() - 1);
        if (!known)
            ListRowFolderAhead(journal, state, last);
        else if (files.count() >= static_cast<int>(IdentityLookup::kListAtRows))
            ahead = IdentityListingAhead::Start(files.folders[last],
                                                files.folders.identities()[files.folders.IdOf(last)],
                                                RowFolderSize(files, last));
    }
    RenamePlan plan = PlanUndo(files, state.undo);
    if (known) {
        // A file that is not the one the batch renamed (another put under the name it
        // gave) is left where it is: the plan is made again without it.
        IdentityLookup own;
        std::vector<FileIdentity> current;
        const std::vector<char> replaced =
            RowsReplacedSinceTheBatch(files, state.undo, ahead ? ahead->Take() : own, current);
        if (std::find(replaced.begin(), replaced.end(), 1) != replaced.end())
            plan = PlanUndo(files, state.undo, replaced);
        // The files were just looked up: the undo's journal records those identities.
        journal.KnowIdentities(std::move(current));
    }
    if (!BeginJournal(journal, plan, beforeBatch, result))
        return result;
    result.succeeded = UndoPlanned(files, state.undo, plan, progress, calls, &journal);
    return result;
}

std::string JournalRefusalText(BatchKind kind, const std::string& journalFolder, int error)
{
    const char* nothing = kind == BatchKind::Rename ? "没有文件被更名。" : "没有文件被撤消。";
    if (journalFolder.empty())
        return std::string("无法写入更名日志：没有状态文件夹（HOME 与 XDG_STATE_HOME 均未设置）。") +
               nothing;
    return "无法写入更名日志（" + journalFolder + "）：" + Reason(journalFolder, error) + "。" + nothing;
}

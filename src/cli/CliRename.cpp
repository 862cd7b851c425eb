// preview and rename: the files of the given paths, the new names of one rule, and either
// the table of what would happen or the batch itself.
#include <iostream>
#include <optional>
#include <unistd.h>

#include "CliCommands.h"
#include "CliOutput.h"
#include "session/FolderTree.h"
#include "session/AppState.h"
#include "session/FolderListing.h"
#include "platform/FileSystem.h"
#include "rename/Journal.h"
#include "rename/JournalObserver.h"
#include "rename/RenameBatch.h"
#include "rules/Rule.h"
#include "rules/RuleChain.h"
#include "session/JournalledRename.h"
#include "session/Session.h"

namespace {

std::string Absolute(const std::string& path)
{
    if (!path.empty() && path[0] == '/')
        return path;
    std::string cwd;
    if (char* here = getcwd(nullptr, 0)) {
        cwd = here;
        free(here);
    }
    if (cwd.empty() || cwd.back() != '/')
        cwd += '/';
    return cwd + path;
}

// Adds the rows of every path: a folder's files as the window's folder command adds them,
// a file as given. A path that names nothing is a usage fault, found before any row is
// added. `firstIdentities`, when given and the first path is a folder added alone, receives
// its rows' identities from its listing (see AddFolderFiles).
void AddPaths(AppState& state, const std::vector<std::string>& paths, bool recursive, std::ostream& err,
              std::vector<FileIdentity>* firstIdentities = nullptr)
{
    std::vector<std::pair<PathKind, std::string>> resolved;
    for (const auto& path : paths) {
        const std::string absolute = Absolute(path);
        const PathKind kind = KindOfPath(absolute);
        if (kind == PathKind::Missing)
            throw UsageError{"路径不存在：" + path};
        resolved.emplace_back(kind, absolute);
    }
    for (const auto& [kind, path] : resolved) {
        if (kind == PathKind::Folder && recursive) {
            // A loop or an unreadable subfolder is reported; the other folders are added.
            FolderTreeReport report;
            AddFolderTree(state, WithTrailingSlash(path), report);
            for (const std::string& line : report.Lines())
                err << "tavrel-quillon-cli: " << line << '\n';
        } else if (kind == PathKind::Folder) {
            AddFolderFiles(state, WithTrailingSlash(path), {}, state.files.count() == 0 ? firstIdentities : nullptr);
        } else
            AddChosenFiles(state, {path});
    }
}

// The new names of the command line's chain; the rows no step could name, and the step
// that changed each row's name last (-1: none).
struct ChainOutcome {
    std::vector<std::pair<int, RowIssue>> issues;
    std::vector<int> lastStep;
};

ChainOutcome ComputeNewNames(const RenameArgs& args, FileList& files)
{
    RuleContext context;
    context.rows = files.count();
    ChainOutcome out;
    ApplyChain(args.chain, args.rule, files, context, &out.lastStep);
    out.issues = std::move(context.rowIssues);
    return out;
}

}  // namespace

std::string CliJournalFolder()
{
    return DefaultJournalFolder();
}

int RunRenameCommand(const RenameArgs& args, std::ostream& out, std::ostream& err)
{
    AppState state;
    // A rename's journal notes each file's identity. Those of the first folder's rows come
    // from the listing that adds them; where it cannot give them, and for a folder and its
    // subfolders, the journal lists the first folder itself, on its own thread from here
    // while the rows are added and named, instead of after.
    std::optional<JournalObserver> journal;
    std::vector<FileIdentity> firstIdentities;
    if (args.rename) {
        state.journalFolder = CliJournalFolder();
        state.journalRequired = true;
        if (!state.journalFolder.empty()) {
            journal.emplace(state.journalFolder, JournalKind::Rename);
            const std::string first = args.paths.empty() ? std::string() : Absolute(args.paths.front());
            if (args.recursive && !first.empty() && KindOfPath(first) == PathKind::Folder)
                journal->ListAhead(WithTrailingSlash(first), IdentityOfFolder(first));
        }
    }
    AddPaths(state, args.paths, args.recursive, err, journal && !args.recursive ? &firstIdentities : nullptr);
    if (!firstIdentities.empty())
        journal->KnowIdentities(std::move(firstIdentities));
    FileList& files = state.files;
    const bool withSteps = args.chain.steps.size() > 1;
    const ChainOutcome chain = ComputeNewNames(args, files);
    // A row no step could name keeps its name and is reported with its issue.
    std::vector<RowIssue> ruleIssues(static_cast<std::size_t>(files.count()));
    for (const auto& [row, issue] : chain.issues)
        ruleIssues[static_cast<std::size_t>(row)] = issue;

    if (!args.rename) {
        // The marks of the window's preview, from the listings taken as the folders were
        // added.
        MarkPreviewConflicts(state, files.count(), args.order);
        const IssueColumn& issues = files.conflicts;
        int marked = 0;
        RowPrinter printer(out, args.json, false, withSteps);
        for (int r = 0; r < files.count(); ++r) {
            const auto i = static_cast<std::size_t>(r);
            const RowIssue issue = ruleIssues[i] ? ruleIssues[i] : i < issues.size() ? issues[i] : RowIssue{};
            const std::string reason = ConflictText(issue);
            if (!reason.empty())
                ++marked;
            printer.Row(files.folders[i], files.names[i], files.newNames[i], reason.empty() ? "ok" : "conflict",
                        reason, chain.lastStep[i]);
        }
        printer.End();
        return marked == 0 ? 0 : 1;
    }

    JournalledBatch batch =
        journal ? RenameAllWithJournal(state, *journal, args.order) : RenameAllJournalled(state, args.order);
    if (!batch.started()) {
        err << "tavrel-quillon-cli: "
            << JournalRefusalText(BatchKind::Rename, state.journalFolder, batch.journalError) << '\n';
        return 1;
    }
    // A row no step could name was left under its name: it counts as failed, not as
    // unchanged.
    MarkRowsNoRuleCouldName(files, chain.issues, batch);
    const int succeeded = batch.succeeded;
    RowPrinter printer(out, args.json, true, withSteps);
    for (int r = 0; r < files.count(); ++r) {
        const auto i = static_cast<std::size_t>(r);
        const bool ok = files.stateIcons[i] == StateIcon::Ok;
        const std::string reason = ok ? std::string() : FailureText(files.failures[i]);
        const std::string_view status = args.json ? (ok ? "renamed" : "failed") : TextOf(files.renameStates[i]);
        // A row renamed (or left as it was) handed its old name to the undo record.
        const std::string& before = state.undo.names[i].empty() ? files.names[i] : state.undo.names[i];
        printer.Row(files.folders[i], before, files.newNames[i], status, reason, chain.lastStep[i]);
    }
    printer.End();
    if (!args.json) {
        const auto summary = BatchSummaryText(BatchKind::Rename, files.count(), succeeded);
        out << PlainSummary(summary.text) << '\n';
        if (!state.undo.journalId.empty())
            out << "批次编号：" << state.undo.journalId << '\n';
    }
    return succeeded == files.count() ? 0 : 1;
}

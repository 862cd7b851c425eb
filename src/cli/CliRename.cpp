// preview and rename: the files of the given paths, the new names of one rule, and either
// the table of what would happen or the batch itself.
#include <iostream>
#include <unistd.h>

#include "CliCommands.h"
#include "CliOutput.h"
#include "list/AppState.h"
#include "list/FolderListing.h"
#include "list/FolderTree.h"
#include "platform/FileSystem.h"
#include "rename/ConflictCheck.h"
#include "rename/Journal.h"
#include "rename/JournalledRename.h"
#include "rename/RenameBatch.h"
#include "rules/Rule.h"
#include "rules/RuleChain.h"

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
// added.
void AddPaths(AppState& state, const std::vector<std::string>& paths, bool recursive, std::ostream& err)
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
        } else if (kind == PathKind::Folder)
            AddFolderFiles(state, WithTrailingSlash(path));
        else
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

struct Row {
    std::string folder, oldName, newName, status, reason;
    int step = -1;
};

// withSteps: each object also names the step of the chain that changed its name last.
void Print(const std::vector<Row>& rows, bool json, bool withStatus, bool withSteps, std::ostream& out)
{
    if (json) {
        out << "[";
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const Row& r = rows[i];
            out << (i ? ",\n " : "\n ") << "{" << JsonNameField("folder", r.folder)
                << "," << JsonNameField("old", r.oldName) << "," << JsonNameField("new", r.newName)
                << ",\"status\":" << JsonString(r.status) << ",\"reason\":" << JsonString(r.reason)
                << (withSteps ? ",\"step\":" + (r.step < 0 ? std::string("null") : std::to_string(r.step))
                              : std::string())
                << "}";
        }
        out << (rows.empty() ? "]\n" : "\n]\n");
        return;
    }
    for (const Row& r : rows) {
        out << TsvField(r.oldName) << '\t' << TsvField(r.newName);
        if (withStatus)
            out << '\t' << TsvField(r.status);
        if (!r.reason.empty())
            out << '\t' << TsvField(r.reason);
        out << '\n';
    }
}

std::string PlainSummary(std::string text)
{
    std::string out;
    for (char c : text)
        if (c != '\r')
            out += c;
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
    AddPaths(state, args.paths, args.recursive, err);
    FileList& files = state.files;
    const ChainOutcome chain = ComputeNewNames(args, files);
    // A row no step could name keeps its name and is reported with its issue.
    std::vector<RowIssue> ruleIssues(static_cast<std::size_t>(files.count()));
    for (const auto& [row, issue] : chain.issues)
        ruleIssues[static_cast<std::size_t>(row)] = issue;

    std::vector<Row> rows;
    rows.reserve(static_cast<std::size_t>(files.count()));
    if (!args.rename) {
        // The marks of the window's preview: the batch's own plan run against a listing of
        // each folder.
        const RenamePlan plan = PlanForRows(files, files.count(), args.order);
        FolderSnapshots snapshots;
        const auto issues = PredictPlan(plan, files.folders, files.names, snapshots);
        int marked = 0;
        for (int r = 0; r < files.count(); ++r) {
            const auto i = static_cast<std::size_t>(r);
            const RowIssue issue = ruleIssues[i] ? ruleIssues[i] : i < issues.size() ? issues[i] : RowIssue{};
            Row row{files.folders[i], files.names[i], files.newNames[i], "ok", ConflictText(issue),
                    chain.lastStep[i]};
            if (!row.reason.empty()) {
                row.status = "conflict";
                ++marked;
            }
            rows.push_back(std::move(row));
        }
        Print(rows, args.json, false, args.chain.steps.size() > 1, out);
        return marked == 0 ? 0 : 1;
    }

    const std::vector<std::string> before = files.names;
    state.journalFolder = CliJournalFolder();
    state.journalRequired = true;
    const JournalledBatch batch = RenameAllJournalled(state, args.order);
    if (!batch.started()) {
        err << "tavrel-quillon-cli: "
            << JournalRefusalText(BatchKind::Rename, state.journalFolder, batch.journalError) << '\n';
        return 1;
    }
    int succeeded = batch.succeeded;
    for (int r = 0; r < files.count(); ++r) {
        const auto i = static_cast<std::size_t>(r);
        bool ok = files.stateIcons[i] == StateIcon::Ok;
        std::string reason = ok ? std::string() : FailureText(files.failures[i]);
        if (ruleIssues[i]) {
            // Left under its name: it counts as failed, not as unchanged.
            succeeded -= ok ? 1 : 0;
            ok = false;
            reason = FailureText(ruleIssues[i]);
        }
        rows.push_back({files.folders[i], before[i], files.newNames[i], ok ? "renamed" : "failed", reason,
                        chain.lastStep[i]});
        if (!args.json)
            rows.back().status = TextOf(ruleIssues[i] ? RenameState::RenameFailed : files.renameStates[i]);
    }
    Print(rows, args.json, true, args.chain.steps.size() > 1, out);
    if (!args.json) {
        const auto summary = BatchSummaryText(BatchKind::Rename, files.count(), succeeded);
        out << PlainSummary(summary.text) << '\n';
        if (!state.undo.journalId.empty())
            out << "批次编号：" << state.undo.journalId << '\n';
    }
    return succeeded == files.count() ? 0 : 1;
}

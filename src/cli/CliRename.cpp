// preview and rename: the files of the given paths, the new names of one rule, and either
// the table of what would happen or the batch itself.
#include <iostream>
#include <unistd.h>

#include "CliCommands.h"
#include "CliOutput.h"
#include "session/AppState.h"
#include "list/FolderListing.h"
#include "platform/FileSystem.h"
#include "rename/Journal.h"
#include "rename/RenameBatch.h"
#include "session/Session.h"
#include "rules/SplitNames.h"
#include "tags/TagCache.h"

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
void AddPaths(AppState& state, const std::vector<std::string>& paths)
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
        if (kind == PathKind::Folder)
            AddFolderFiles(state, WithTrailingSlash(path));
        else
            AddChosenFiles(state, {path});
    }
}

// The letter-case rule on the name, the extension or both: the window's case tab always
// changes both, so a part outside the scope keeps its bytes.
void ApplyCaseScope(const RenameArgs& args, FileList& files)
{
    CaseOptions options;
    options.nameMode = args.caseMode;
    options.extMode = args.caseMode;
    ApplyCaseRule(options, files, files.count());
    if (args.caseScope == CaseScope::All)
        return;
    for (int r = 0; r < files.count(); ++r) {
        const NameParts old = SplitView(files.names[r]);
        std::string& out = files.newNames[r];
        // Case changes keep every byte's place, so the split falls at the same offset.
        if (args.caseScope == CaseScope::Name)
            out.replace(old.base.size(), std::string::npos, old.ext);
        else
            out.replace(0, old.base.size(), old.base);
    }
}

void ComputeNewNames(const RenameArgs& args, FileList& files)
{
    TagCache cache;
    switch (args.rule) {
    case CliRule::Number: ApplyNumberingRule(args.numbering, files, files.count()); break;
    case CliRule::Replace: ApplyReplaceRule(args.replace, files, files.count()); break;
    case CliRule::Insert: ApplyInsertRule(args.insert, files, files.count()); break;
    case CliRule::Case: ApplyCaseScope(args, files); break;
    case CliRule::Tags: ApplyTagNamingRule(args.tags, files, cache); break;
    case CliRule::None: break;
    }
}

struct Row {
    std::string folder, oldName, newName, status, reason;
};

void Print(const std::vector<Row>& rows, bool json, bool withStatus, std::ostream& out)
{
    if (json) {
        out << "[";
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const Row& r = rows[i];
            out << (i ? ",\n " : "\n ") << "{" << JsonNameField("folder", r.folder)
                << "," << JsonNameField("old", r.oldName) << "," << JsonNameField("new", r.newName)
                << ",\"status\":" << JsonString(r.status) << ",\"reason\":" << JsonString(r.reason) << "}";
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
    AddPaths(state, args.paths);
    FileList& files = state.files;
    ComputeNewNames(args, files);

    std::vector<Row> rows;
    rows.reserve(static_cast<std::size_t>(files.count()));
    if (!args.rename) {
        // The marks of the window's preview, from the listings taken as the folders were
        // added.
        MarkPreviewConflicts(state, files.count(), args.order);
        const IssueColumn& issues = files.conflicts;
        int marked = 0;
        for (int r = 0; r < files.count(); ++r) {
            const auto i = static_cast<std::size_t>(r);
            Row row{files.folders[i], files.names[i], files.newNames[i], "ok",
                    i < issues.size() ? ConflictText(issues[i]) : std::string()};
            if (!row.reason.empty()) {
                row.status = "conflict";
                ++marked;
            }
            rows.push_back(std::move(row));
        }
        Print(rows, args.json, false, out);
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
    const int succeeded = batch.succeeded;
    for (int r = 0; r < files.count(); ++r) {
        const auto i = static_cast<std::size_t>(r);
        const bool ok = files.stateIcons[i] == StateIcon::Ok;
        rows.push_back({files.folders[i], before[i], files.newNames[i], ok ? "renamed" : "failed",
                        ok ? std::string() : FailureText(files.failures[i])});
        if (!args.json)
            rows.back().status = TextOf(files.renameStates[i]);
    }
    Print(rows, args.json, true, out);
    if (!args.json) {
        const auto summary = BatchSummaryText(BatchKind::Rename, files.count(), succeeded);
        out << PlainSummary(summary.text) << '\n';
        if (!state.undo.journalId.empty())
            out << "批次编号：" << state.undo.journalId << '\n';
    }
    return succeeded == files.count() ? 0 : 1;
}

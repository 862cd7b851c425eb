/*
 * Turns the rule panel's current chain into new names shown in the list. Run and PreviewAllRows
 * decide how many leading rows to preview and pass them to Show, which applies the chain, marks
 * the rows that would fail and refreshes the list's cells. RuleChanged, and RuleEdited and
 * RowsRemoved which call it, react to edits: with automatic preview on they run the preview again,
 * and otherwise they clear each row's shown new name and mark. Apply fills ruleIssues_ and
 * MarkConflicts reads it, so Apply must run first for the same n.
 */
#include "main/PreviewDriver.h"

#include <algorithm>

#include "main/FileListModelUi.h"
#include "main/ListController.h"
#include "main/RulePanel.h"
#include "main/TagTab.h"
#include "session/AppState.h"
#include "session/Session.h"

PreviewDriver::PreviewDriver(AppState& state, RulePanel& panel, TagTab& tagTab, ListController& list,
                             QObject* parent)
    : QObject(parent), state_(state), panel_(panel), tagTab_(tagTab), list_(list)
{
    setObjectName(QStringLiteral("预览驱动"));
}

namespace {
// Only enabled steps count; one such step is enough to make Run preview every row and Show refresh
// the state column.
bool ChainNamesEveryRow(const RuleChain& chain)
{
    for (const ChainStep& step : chain.steps)
        if (step.enabled && KindOf(step.rule).namesEveryRow)
            return true;
    return false;
}
}  // namespace

// Applies the chain to rows 0..n-1 with the tag tab's cache; the code page selector shows
// how much legacy tag text the rules could not decode.
void PreviewDriver::Apply(const RuleChain& chain, int n)
{
    // The context carries the row count and both caches into ApplyChain, and brings back the
    // per-row issues, whether tags were read and how many bytes could not be decoded.
    RuleContext context;
    context.rows = n;
    context.tagCache = &tagTab_.cache();
    context.dateCache = dateCache_;
    ApplyChain(chain, panel_.CurrentRule(), state_.files, context);
    ruleIssues_ = std::move(context.rowIssues);
    // A run that read no tags leaves the code page selector's undecodable display as it was.
    if (context.tagsRead)
        tagTab_.ShowUndecodable(context.undecodableBytes);
}

void PreviewDriver::ComputeNewNames(int n)
{
    Apply(panel_.CurrentChain(), n);
}

std::optional<ChainError> PreviewDriver::CurrentRuleError() const
{
    return ChainRuleError(panel_.CurrentChain());
}

std::size_t PreviewDriver::ChainStepCount() const
{
    return panel_.CurrentChain().steps.size();
}

void PreviewDriver::Run(bool allRows)
{
    const auto& settings = state_.settings;
    if (settings.autoPreview != 1)
        return;
    const int count = state_.files.count();
    const RuleChain chain = panel_.CurrentChain();
    // Example: 500 rows, previewCount 100, previewAll off, a replace rule gives n = 100;
    // previewCount 800 clamps to 500 and a negative one to 0; allRows, previewAll or an every-row
    // chain keep 500.
    int n = count;
    if (!allRows && settings.previewAll != 1 && !ChainNamesEveryRow(chain))
        n = std::clamp(settings.previewCount, 0, count);
    if (count == 0)
        return;
    Show(chain, n);
}

void PreviewDriver::PreviewAllRows()
{
    const int count = state_.files.count();
    if (count > 0)
        Show(panel_.CurrentChain(), count);
}

void PreviewDriver::Show(const RuleChain& chain, int n)
{
    // The names shown stay as they are until the rule can be applied again.
    if (ChainRuleError(chain))
        return;
    // Apply comes before MarkConflicts because MarkConflicts copies the ruleIssues_ that Apply
    // leaves.
    Apply(chain, n);
    MarkConflicts(n);
    // Set only after a chain that applies; a chain with an error returns above and keeps the
    // earlier count.
    shownRows_ = n;
    list_.RefreshRows(RefreshFlags::NewNames, 0, n - 1);
    // A rule that reads each file (tags, dates) marks on the state column the rows it could
    // not name.
    if (ChainNamesEveryRow(chain))
        list_.model().CellsChanged(0, n - 1, FileListModel::TagState);
    Q_EMIT previewRan();
}

void PreviewDriver::MarkConflicts(int n)
{
    // When the returned row is at or past n, marks changed beyond the range Show refreshes, so
    // rows n to lastMarked are redrawn here.
    const int lastMarked = MarkPreviewConflicts(state_, n, state_.settings.orderedRename == 1);
    if (lastMarked >= n)
        list_.model().CellsChanged(n, lastMarked, FileListModel::NewName);
    // A row a rule could not name keeps its name and shows why.
    for (const auto& [row, issue] : ruleIssues_)
        if (row < n && static_cast<std::size_t>(row) < state_.files.conflicts.size())
            state_.files.conflicts.Set(static_cast<std::size_t>(row), issue);
    // Only rows below n keep a mark.
    const auto& conflicts = state_.files.conflicts;
    // Example: n = 100 with 40 conflict entries counts rows 0 to 39; a negative n counts none.
    const std::size_t rows = std::min(static_cast<std::size_t>(std::max(n, 0)), conflicts.size());
    int marked = 0;
    for (std::size_t r = 0; r < rows; ++r)
        marked += conflicts[r] ? 1 : 0;
    Q_EMIT conflictsCounted(marked);
}

int PreviewDriver::UnshownRows() const
{
    const int count = state_.files.count();
    // Example: 500 rows after a 100-row preview gives 400; after a rule change shownRows_ is 0, so
    // all 500.
    return count - std::clamp(shownRows_, 0, count);
}

void PreviewDriver::RuleChanged()
{
    // Reset first, so an automatic run below sets it again while manual mode leaves every row
    // unshown.
    shownRows_ = 0;
    if (state_.settings.autoPreview == 1) {
        Run(false);
        return;
    }
    auto& files = state_.files;
    int first = -1, last = -1;
    // Rows with neither a shown name nor a mark are skipped; the first and last cleared rows bound
    // one redraw, so clearing rows 3 and 10 redraws 3 to 10.
    for (int r = 0; r < files.count(); ++r) {
        const auto i = static_cast<std::size_t>(r);
        if (files.ShownNewName(r).empty() && !files.conflicts[i])
            continue;
        files.SetShownNew(r, false);
        files.conflicts.Set(i, {});
        if (first < 0)
            first = r;
        last = r;
    }
    if (first >= 0)
        list_.model().CellsChanged(first, last, FileListModel::NewName);
    // Sent even when nothing was cleared, so the shown conflict count drops to 0.
    Q_EMIT conflictsCounted(0);
}

void PreviewDriver::RuleEdited()
{
    RuleChanged();
    if (state_.settings.autoPreview != 1 && state_.files.count() > 0)
        Q_EMIT namesAwaitPreview();
}

void PreviewDriver::RowsRemoved()
{
    // Once the last row is gone there is nothing to recompute; the main window's rowsChanged
    // handler sets the conflict count to 0 then.
    if (state_.files.count() > 0)
        RuleChanged();
}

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

// Applies rule to rows 0..n-1 with the tag tab's cache; the code page selector shows how
// much legacy tag text the rule could not decode.
void PreviewDriver::Apply(const Rule& rule, int n)
{
    RuleContext context;
    context.rows = n;
    context.tagCache = &tagTab_.cache();
    ApplyRule(rule, state_.files, context);
    if (context.tagsRead)
        tagTab_.ShowUndecodable(context.undecodableBytes);
}

void PreviewDriver::ComputeNewNames(int n)
{
    Apply(panel_.CurrentRule(), n);
}

void PreviewDriver::Run(bool allRows)
{
    const auto& settings = state_.settings;
    if (settings.autoPreview != 1)
        return;
    const int count = state_.files.count();
    const Rule rule = panel_.CurrentRule();
    int n = count;
    if (!allRows && settings.previewAll != 1 && !KindOf(rule).namesEveryRow)
        n = std::clamp(settings.previewCount, 0, count);
    if (count == 0)
        return;
    Show(rule, n);
}

void PreviewDriver::PreviewAllRows()
{
    const int count = state_.files.count();
    if (count > 0)
        Show(panel_.CurrentRule(), count);
}

void PreviewDriver::Show(const Rule& rule, int n)
{
    Apply(rule, n);
    MarkConflicts(n);
    shownRows_ = n;
    list_.RefreshRows(RefreshFlags::NewNames, 0, n - 1);
    // The MP3 rule says on column 4 which files have no tag to name them after.
    if (std::holds_alternative<TagNamingOptions>(rule))
        list_.model().CellsChanged(0, n - 1, FileListModel::TagState);
    Q_EMIT previewRan();
}

void PreviewDriver::MarkConflicts(int n)
{
    const int lastMarked = MarkPreviewConflicts(state_, n, state_.settings.orderedRename == 1);
    if (lastMarked >= n)
        list_.model().CellsChanged(n, lastMarked, FileListModel::NewName);
    // Only rows below n keep a mark.
    const auto& conflicts = state_.files.conflicts;
    const std::size_t rows = std::min(static_cast<std::size_t>(std::max(n, 0)), conflicts.size());
    int marked = 0;
    for (std::size_t r = 0; r < rows; ++r)
        marked += conflicts[r] ? 1 : 0;
    Q_EMIT conflictsCounted(marked);
}

int PreviewDriver::UnshownRows() const
{
    const int count = state_.files.count();
    return count - std::clamp(shownRows_, 0, count);
}

void PreviewDriver::RuleChanged()
{
    shownRows_ = 0;
    if (state_.settings.autoPreview == 1) {
        Run(false);
        return;
    }
    auto& files = state_.files;
    int first = -1, last = -1;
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
    if (state_.files.count() > 0)
        RuleChanged();
}

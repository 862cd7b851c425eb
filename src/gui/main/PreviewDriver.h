#pragma once
// The preview driver: on a change of the rule or of the rows it computes the new names
// with the panel's current chain (ApplyChain: the chain tab's steps, or the current tab's
// rule alone), marks the rows whose rename would fail (the session's MarkPreviewConflicts)
// and the rows a rule could not name, and shows both in the list. A rule that cannot be
// applied (a regular expression that does not compile) previews nothing.
#include <QObject>
#include <optional>
#include <utility>
#include <vector>

#include "rules/RuleChain.h"

class DateCache;
class ListController;
class RulePanel;
class TagTab;
struct AppState;

class PreviewDriver : public QObject {
    Q_OBJECT
public:
    PreviewDriver(AppState& state, RulePanel& panel, TagTab& tagTab, ListController& list, QObject* parent);

    // Recomputes and shows the new names of the leading rows (all rows for allRows, for
    // previewAll and on a rule that names every row). Does nothing unless automatic
    // preview is on.
    void Run(bool allRows);
    // The "预览" command: shows the new names of every row, with automatic preview on or off.
    void PreviewAllRows();
    // Runs the current chain for rows 0..n-1 (a rule that names every row: all rows).
    void ComputeNewNames(int n);
    // The rows the last ComputeNewNames could not name, each with the rule's reason.
    const std::vector<std::pair<int, RowIssue>>& RuleIssues() const { return ruleIssues_; }
    // Why the current chain cannot be applied, or nothing.
    std::optional<ChainError> CurrentRuleError() const;
    // How many steps the current chain has (1 for a tab's rule alone).
    std::size_t ChainStepCount() const;
    // Checks the new names of rows 0..n-1 against the rename plan and keeps each row's
    // reason to fail (none for rows n and beyond).
    void MarkConflicts(int n);
    // A change of the rule: the preview with automatic preview on; otherwise the new names
    // shown are no longer what a rename would apply, so they are emptied.
    void RuleChanged();
    // A change made on the rule panel or the MP3 tab: as RuleChanged, and with automatic
    // preview off, namesAwaitPreview() while there are rows.
    void RuleEdited();
    // After rows were removed: the remaining rows' new names may have changed (numbering).
    void RowsRemoved();
    // Where the date naming rule looks up what it read of each file (the date tab's cache).
    void UseDateCache(DateCache* cache) { dateCache_ = cache; }
    // The rows whose new names were not shown since the rule last changed: the rows past
    // the last preview, or all of them when the rule changed after it.
    int UnshownRows() const;

Q_SIGNALS:
    // A preview ran and its names are shown.
    void previewRan();
    // A rule changed while automatic preview is off: the new names show after "预览".
    void namesAwaitPreview();
    // The number of rows now marked as conflicting (after marks were made or dropped).
    void conflictsCounted(int rows);

private:
    void Apply(const RuleChain& chain, int n);
    void Show(const RuleChain& chain, int n);

    // The rows the last run's rules could not name, with their issue, in row order.
    std::vector<std::pair<int, RowIssue>> ruleIssues_;

    AppState& state_;
    RulePanel& panel_;
    TagTab& tagTab_;
    ListController& list_;
    DateCache* dateCache_ = nullptr;
    // The leading rows whose new names the last preview showed; 0 once the rule changed
    // without a preview.
    int shownRows_ = 0;
};

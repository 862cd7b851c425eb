#pragma once
// The preview driver: on a change of the rule or of the rows it computes the new names
// with the current rule (ApplyRule), marks the rows whose rename would fail (the
// session's MarkPreviewConflicts) and shows both in the list.
#include <QObject>

#include "rules/Rule.h"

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
    // Runs the current rule for rows 0..n-1 (a rule that names every row: all rows).
    void ComputeNewNames(int n);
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
    void Apply(const Rule& rule, int n);
    void Show(const Rule& rule, int n);

    AppState& state_;
    RulePanel& panel_;
    TagTab& tagTab_;
    ListController& list_;
    // The leading rows whose new names the last preview showed; 0 once the rule changed
    // without a preview.
    int shownRows_ = 0;
};

#pragma once
// The rule panel: reading the options records from the tabs, the preview driver and the
// panel's event wiring.
#include "main/RuleTab.h"
#include "rules/Rule.h"
#include "widgets/LineEditUi.h"

class MainWindow;

// The rule of a tab, built from that tab's controls.
Rule ReadRuleOfTab(MainWindow& window, RuleTab tab);
// The rule of the current tab.
Rule CurrentRule(MainWindow& window);

// Recomputes and shows the new names of the leading rows (all rows for allRows, for
// previewAll and on the MP3 tab). Does nothing unless automatic preview is on.
void RunPreview(MainWindow& window, bool allRows);
// Runs the rule of the current tab for rows 0..n-1 (a rule that names every row, such as
// the MP3 tab's: all rows).
void ComputeNewNames(MainWindow& window, int n);
// Checks the new names of rows 0..n-1 against the rename plan (in the order the batch will
// use) and a listing of their folders, and keeps each row's reason to fail in
// files.conflicts (none for rows n and beyond).
void MarkConflicts(MainWindow& window, int n);
// A change on the rule panel: the preview with automatic preview on; otherwise the new
// names shown are no longer what a rename would apply, so column 1 is emptied.
void RuleChanged(MainWindow& window);
// After rows were removed: the remaining rows' new names may have changed (numbering), so
// they are previewed again, or emptied when automatic preview is off.
void RowsRemoved(MainWindow& window);
void ConnectRulePanel(MainWindow& window);

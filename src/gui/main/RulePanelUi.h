#pragma once
// The rule panel: reading the options records from the tabs, the preview driver and the
// panel's event wiring.
#include "widgets/LineEditUi.h"

class MainWindow;

// Recomputes and shows the new names of the leading rows (all rows for allRows, for
// previewAll and on the MP3 tab). Does nothing unless automatic preview is on.
void RunPreview(MainWindow& window, bool allRows);
// Runs the rule of the current tab for rows 0..n-1 (the MP3 tab: all rows).
void ComputeNewNames(MainWindow& window, int n);
void ConnectRulePanel(MainWindow& window);

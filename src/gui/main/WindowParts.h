#pragma once
// The named parts of the main window that several controllers refer to: the rule tabs
// (RuleTab.h), the toolbar's actions and the status bar's panes.
#include "main/RuleTab.h"

// The toolbar's buttons, by their place (工具条按钮N in MainWindow.ui); 2 and 6 are
// separators.
enum class ToolbarAction { AddFolder = 0, AddFiles = 1, Undo = 3, Preview = 4, Rename = 5, Help = 7 };

// The status bar's panes (状态条面板N): the row count, the progress of a command and the
// state of automatic preview.
enum class StatusPane { Count = 0, Progress = 1, AutoPreview = 2 };
inline constexpr int kStatusPanes = 3;

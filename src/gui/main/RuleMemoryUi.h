#pragma once
// The rule panel kept across a restart: the current tab and the value of every named
// control on the rule tabs (line edits, spin boxes, check boxes, radio buttons, combo
// boxes), read when the window closes and shown when it opens again.
#include <QTabWidget>
#include <string>
#include <vector>

#include "settings/SettingsFile.h"

// The names of the controls whose values are kept.
std::vector<std::string> RuleMemoryNames(const QTabWidget& tabs);
// The tabs as they are now.
RuleMemory ReadRuleMemory(const QTabWidget& tabs);
// Puts the kept values back into the controls (those that still exist) and the tab.
void ShowRuleMemory(QTabWidget& tabs, const RuleMemory& memory);

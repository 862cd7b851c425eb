#pragma once
// The rule tabs of the main window's 选择夹, named in the order of its pages.
#include <QTabWidget>

enum class RuleTab { Numbering, Replace, Insert, Case, Tags };

inline RuleTab CurrentRuleTab(const QTabWidget& tabs)
{
    return static_cast<RuleTab>(tabs.currentIndex());
}

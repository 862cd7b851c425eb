#pragma once
// The rule tabs of the main window's 选择夹. The first five pages come from the form in this
// order; pages built in code (RulePage) carry their RuleTab in the page's "ruleTab" property,
// so a tab's identity never depends on how many pages sit before it.
#include <QTabWidget>
#include <QVariant>

enum class RuleTab { Numbering, Replace, Insert, Case, Tags, Chain, Date, Chinese };

inline RuleTab RuleTabOfPage(const QTabWidget& tabs, int index)
{
    const QWidget* page = tabs.widget(index);
    const QVariant tab = page ? page->property("ruleTab") : QVariant();
    return tab.isValid() ? static_cast<RuleTab>(tab.toInt()) : static_cast<RuleTab>(index);
}

inline RuleTab CurrentRuleTab(const QTabWidget& tabs)
{
    return RuleTabOfPage(tabs, tabs.currentIndex());
}

// The page index of `tab`, or -1 when the window has no such page.
inline int PageOfRuleTab(const QTabWidget& tabs, RuleTab tab)
{
    for (int i = 0; i < tabs.count(); ++i)
        if (RuleTabOfPage(tabs, i) == tab)
            return i;
    return -1;
}

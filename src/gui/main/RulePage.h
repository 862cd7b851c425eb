#pragma once
// A rule tab built in code rather than in the main form: the page reads its own controls into
// a Rule and announces every change. The rule panel places it among the tabs in RuleTab order
// and treats it as it treats the form's tabs.
#include <QWidget>

#include "main/RuleTab.h"
#include "rules/Rule.h"

class RulePage : public QWidget {
    Q_OBJECT
public:
    RulePage(RuleTab tab, QWidget* parent = nullptr) : QWidget(parent), tab_(tab)
    {
        setProperty("ruleTab", static_cast<int>(tab));
    }
    RuleTab Tab() const { return tab_; }
    // The rule the page's controls describe now.
    virtual Rule ReadRule() const = 0;
    // Sets the page's controls to `rule` (a rule of this page's kind; any other is ignored),
    // as when a step of the chain is opened for editing. Announces the change.
    virtual void ShowRule(const Rule& rule) = 0;
    // Whether `rule` is of a kind this page edits (a page may offer several kinds).
    virtual bool Edits(const Rule& rule) const { return ReadRule().index() == rule.index(); }

Q_SIGNALS:
    // Any control of the page changed the rule.
    void ruleChanged();

private:
    RuleTab tab_;
};

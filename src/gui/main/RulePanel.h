#pragma once
// The rule panel: the first four tabs' controls, read into the current Rule through one
// table of tab readers, and the panel's own enable and grey logic. Every change of a rule
// is announced by ruleChanged(); what follows (a preview, or emptied new names) is the
// preview driver's business.
#include <QObject>
#include <vector>

#include "main/RuleTab.h"
#include "rules/Rule.h"

struct AppState;
class RulePage;
namespace Ui {
class MainWindow;
}

class RulePanel : public QObject {
    Q_OBJECT
public:
    RulePanel(Ui::MainWindow& ui, AppState& state, QObject* parent);

    // The rule of a tab, built from that tab's controls.
    Rule ReadRuleOfTab(RuleTab tab) const;
    // The rule of the current tab.
    Rule CurrentRule() const;
    RuleTab CurrentTab() const;
    // Adds a tab built in code: placed after every page of a lower RuleTab, read through its
    // own ReadRule, its changes announced like the form's tabs' changes.
    void AddPage(RulePage* page, const QString& caption);

Q_SIGNALS:
    // The current rule (or the current tab) changed.
    void ruleChanged();

private:
    void Changed();
    void ClearNumberingBoxes();
    void Connect();

    Ui::MainWindow& ui_;
    AppState& state_;
    std::vector<RulePage*> pages_;
    // While the clear button empties the numbering boxes: their own changes announce
    // nothing, the clear announces one change at the end.
    bool clearing_ = false;
};

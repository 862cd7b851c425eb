#pragma once
// The rule panel: the first four tabs' controls, read into the current Rule through one
// table of tab readers, and the panel's own enable and grey logic. Every change of a rule
// is announced by ruleChanged(); what follows (a preview, or emptied new names) is the
// preview driver's business. With the chain tab current, the chain applies; an empty chain
// stands for the tab that was current before it.
#include <QObject>
#include <vector>

#include "main/RuleTab.h"
#include "rules/Rule.h"
#include "rules/RuleChain.h"

struct AppState;
class ChainPage;
class QCheckBox;
class QPushButton;
class QRadioButton;
class RulePage;
namespace Ui {
class MainWindow;
}

// Controls the panel adds to the form's pages in code.
struct PanelExtras {
    QCheckBox* regex = nullptr;             // 正则表达式选择框, replace tab
    QCheckBox* restartPerFolder = nullptr;  // 每个文件夹重新编号选择框, numbering tab
    QRadioButton* nameTitle = nullptr;      // 文件名每词首字母大写单选框, case tab
    QRadioButton* extTitle = nullptr;       // 扩展名每词首字母大写单选框, case tab
};

class RulePanel : public QObject {
    Q_OBJECT
public:
    RulePanel(Ui::MainWindow& ui, AppState& state, QObject* parent);

    // The rule of a tab, built from that tab's controls.
    Rule ReadRuleOfTab(RuleTab tab) const;
    // The rule of the current tab; on the chain tab, of the tab that was current before it.
    Rule CurrentRule() const;
    RuleTab CurrentTab() const;
    // The tab a rule of this kind is edited on.
    RuleTab TabOfRule(const Rule& rule) const;
    // What the preview and the rename apply: the chain while the chain tab is current and
    // holds steps; otherwise a chain of the current rule alone.
    RuleChain CurrentChain() const;
    // Adds a tab built in code: placed after every page of a lower RuleTab, read through its
    // own ReadRule, its changes announced like the form's tabs' changes.
    void AddPage(RulePage* page, const QString& caption);
    // Adds the chain tab: its steps apply while it is current, 添加到规则链按钮 feeds it,
    // and a double-clicked step shows on its tab.
    void AddChainPage(ChainPage* page, const QString& caption);
    // Opens the tab of `rule`'s kind with its options loaded; one change is announced.
    void ShowRule(const Rule& rule);

Q_SIGNALS:
    // The current rule (or the current tab) changed.
    void ruleChanged();

private:
    // The page built in code that edits rules of this kind (not the chain tab), or null.
    RulePage* PageOfKind(const Rule& rule) const;
    void Changed();
    void ClearNumberingBoxes();
    void Connect();
    void AddExtras();
    void MarkRegexError();
    void ShowOnForm(const Rule& rule);
    // The rule 添加到规则链按钮 adds: the current tab's, or on the chain tab its step panel's.
    Rule RuleToAdd() const;

    Ui::MainWindow& ui_;
    AppState& state_;
    PanelExtras extras_;
    std::vector<RulePage*> pages_;
    ChainPage* chain_ = nullptr;
    QPushButton* addToChain_ = nullptr;
    // The last tab other than the chain tab that was current.
    RuleTab lastRuleTab_ = RuleTab::Numbering;
    // While the clear button empties the numbering boxes, or a rule is loaded into the
    // controls: their own changes announce nothing, one change is announced at the end.
    bool quiet_ = false;
};

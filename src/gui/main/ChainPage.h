#pragma once
// The chain tab ("组合规则"): the ordered steps of the chain with a check box each, the
// buttons that reorder, remove, replace and clear them, the panel of the steps that have no
// tab of their own, the collision option, and the presets (presets.ini) that keep chains
// under a name. The page owns the chain; what a step's options are on its own tab, and what
// the current tab's rule is, it asks the rule panel through the two readers it is given.
#include <QPointer>
#include <functional>
#include <optional>

#include "main/RulePage.h"
#include "rules/Presets.h"
#include "rules/RuleChain.h"

class ChainStepPanel;
class QCheckBox;
class QComboBox;
class QListWidget;
class WindowHost;

class ChainPage : public RulePage {
    Q_OBJECT
public:
    ChainPage(WindowHost& host, QWidget* parent = nullptr);

    // The rule of the page's own step panel (a step without a tab of its own).
    Rule ReadRule() const override;
    // Shows a step without a tab of its own on the step panel.
    void ShowRule(const Rule& rule) override;

    // The chain with its collision option, as the preview and the rename apply it.
    RuleChain Chain() const;
    // Adds `rule` as the last step, enabled, and selects it.
    void AddStep(const Rule& rule);
    // The row of the selected step, or -1.
    int SelectedStep() const;

    // `tabRule(rule)`: the rule of `rule`'s kind as its tab shows it now. `singleRule()`: the
    // rule of the tab that applies when the chain is empty (saved as a one-step preset).
    void SetRuleReaders(std::function<Rule(const Rule&)> tabRule, std::function<Rule()> singleRule);

    // The 文件 menu's commands: a preset file chosen with the open dialog joins the presets;
    // the preset chosen in 预设组合框 is written to a file of its own.
    void ImportPresets();
    void ExportPreset();

Q_SIGNALS:
    // The steps, their order, their check boxes or the collision option changed.
    void chainChanged();
    // A step was double-clicked: its tab is to show it.
    void stepOpened(const Rule& rule);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildControls();
    void ShowSteps(int select);
    void MoveSelected(int by);
    void RemoveSelected();
    void ReplaceSelected();
    void ClearSteps();
    // Presets: read presets.ini once (reporting a damaged file), list the names, load,
    // save, delete.
    void EnsurePresetsLoaded();
    void ListPresets(const QString& select);
    void LoadPreset(const QString& name);
    void SavePreset();
    void DeletePreset();
    bool SaveStore();
    void Tell(const QString& text, int flags);
    bool Ask(const QString& text);

    WindowHost& host_;
    std::vector<ChainStep> steps_;
    std::function<Rule(const Rule&)> tabRule_;
    std::function<Rule()> singleRule_;
    PresetStore store_;
    bool presetsLoaded_ = false;

    QListWidget* list_ = nullptr;
    QCheckBox* autoNumber_ = nullptr;
    QComboBox* presets_ = nullptr;
    ChainStepPanel* stepPanel_ = nullptr;
};

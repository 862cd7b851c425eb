#pragma once
// The chain tab's compact panel for the steps that have no tab of their own (removing
// characters, tidying spaces, making names safe for Windows): a choice of the kind, that
// kind's few options, and a button that adds it to the chain.
#include <QWidget>
#include <optional>

#include "rules/Rule.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QStackedWidget;

class ChainStepPanel : public QWidget {
    Q_OBJECT
public:
    explicit ChainStepPanel(QWidget* parent = nullptr);

    // The step the panel describes now.
    Rule ReadRule() const;
    // Shows `rule` when it is one of the panel's kinds; false for any other rule.
    bool ShowRule(const Rule& rule);

Q_SIGNALS:
    // "添加步骤" was clicked.
    void addClicked();

private:
    QComboBox* kind_;
    QStackedWidget* pages_;
    QSpinBox* removeFrom_;
    QSpinBox* removeCount_;
    QCheckBox* removeFromEnd_;
    QCheckBox* separatorsToSpaces_;
    QCheckBox* spacesToUnderscores_;
    QLineEdit* safeReplacement_;
};

#pragma once
// The "中文转换" tab: four tools on one page, each a rule of its own kind: simplified/
// traditional conversion, pinyin, full/half width, and the repair of names written in a
// local code page. A radio button chooses the tool; the page reads that tool's rule.
#include "main/RulePage.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QRadioButton;

class ChinesePage : public RulePage {
    Q_OBJECT
public:
    explicit ChinesePage(QWidget* parent = nullptr);

    Rule ReadRule() const override;
    void ShowRule(const Rule& rule) override;

private:
    enum Tool { Script, Pinyin, Width, NameCodePage };
    Tool CurrentTool() const;
    void ReadScope(bool& name, bool& ext) const;
    void ShowScope(bool name, bool ext);
    // Enables the controls of the chosen tool and shows why it cannot run, if it cannot.
    void Refresh();
    void Changed();

    QButtonGroup* tools_ = nullptr;
    QRadioButton* toolButtons_[4] = {};
    QComboBox* script_ = nullptr;
    QComboBox* pinyin_ = nullptr;
    QComboBox* separator_ = nullptr;
    QComboBox* capitals_ = nullptr;
    QComboBox* width_ = nullptr;
    QCheckBox* spaces_ = nullptr;
    QCheckBox* punctuation_ = nullptr;
    QComboBox* codePage_ = nullptr;
    QRadioButton* scopeName_ = nullptr;
    QRadioButton* scopeExt_ = nullptr;
    QRadioButton* scopeAll_ = nullptr;
    QLabel* status_ = nullptr;
    bool showing_ = false;  // while ShowRule sets the controls: one change at its end
};

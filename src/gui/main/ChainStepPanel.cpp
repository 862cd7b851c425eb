/*
 * Builds a compact panel for the rule kinds flagged chainOnly. A combo box lists their titles and
 * drives a stacked widget that holds one option page per kind, and the add button's click is
 * passed on as addClicked. ReadRule builds a rule from the page the combo box selects, and
 * ShowRule does the reverse: it selects the rule's page and fills in its controls. Both methods
 * map combo indices 0, 1 and 2 by hand to removing characters, tidying spaces and Windows-safe
 * names. The combo's items, the pages' order and both switches must therefore stay in that same
 * order.
 */
#include "main/ChainStepPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyle>
#include <limits>

#include "widgets/TextUi.h"

namespace {

// The panel's kinds in the order of its choice box: the chain-only alternatives of Rule.
std::size_t FirstChainOnlyKind()
{
    // Walks the kinds until it reaches the first one flagged chainOnly. The constructor lists
    // every kind from this index to the end, so the chain-only kinds must come last and together.
    // If no kind is flagged, the result is kinds.size() and the combo box stays empty.
    const auto kinds = RuleKinds();
    std::size_t first = 0;
    while (first < kinds.size() && !kinds[first]->chainOnly)
        ++first;
    return first;
}

QLabel* Label(const char* text, QWidget* parent)
{
    return new QLabel(QString::fromUtf8(text), parent);
}

QSpinBox* Spin(const char* name, int minimum, QWidget* parent)
{
    auto* box = new QSpinBox(parent);
    box->setObjectName(QString::fromUtf8(name));
    // The upper bound is the largest int32. The lower bound is 1 for the start position and 0 for
    // the count, so a step can remove nothing.
    box->setRange(minimum, std::numeric_limits<std::int32_t>::max());
    // Names are short: room for five digits leaves the chain's list its width.
    box->setMaximumWidth(box->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 36);
    return box;
}

QHBoxLayout* Row(QWidget* page)
{
    auto* row = new QHBoxLayout(page);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(3);
    return row;
}

}  // namespace

ChainStepPanel::ChainStepPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("组合步骤面板"));
    kind_ = new QComboBox(this);
    kind_->setObjectName(QStringLiteral("组合步骤组合框"));
    const auto kinds = RuleKinds();
    // The combo's item k here is kind FirstChainOnlyKind()+k, so its index counts from the first
    // chain-only kind, not from the start of RuleKinds.
    for (std::size_t k = FirstChainOnlyKind(); k < kinds.size(); ++k)
        kind_->addItem(Utf8ToQt(kinds[k]->title));
    auto* add = new QPushButton(QString::fromUtf8("添加步骤"), this);
    add->setObjectName(QStringLiteral("添加组合步骤按钮"));
    // Never narrower than its caption and the style's margins, whatever the font.
    add->setMinimumWidth(add->fontMetrics().horizontalAdvance(add->text()) +
                         2 * add->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, add));

    pages_ = new QStackedWidget(this);
    pages_->setObjectName(QStringLiteral("组合步骤选项"));

    // Removing characters: "从第 [1] 个起删除 [1] 个 □从末尾数".
    auto* remove = new QWidget(pages_);
    auto* removeRow = Row(remove);
    removeFrom_ = Spin("删除字符起点编辑框", 1, remove);
    removeCount_ = Spin("删除字符个数编辑框", 0, remove);
    removeFromEnd_ = new QCheckBox(QString::fromUtf8("从末尾数"), remove);
    removeFromEnd_->setObjectName(QStringLiteral("从末尾数选择框"));
    removeRow->addWidget(Label("从第", remove));
    removeRow->addWidget(removeFrom_);
    removeRow->addWidget(Label("个起删除", remove));
    removeRow->addWidget(removeCount_);
    removeRow->addWidget(Label("个", remove));
    removeRow->addWidget(removeFromEnd_);
    removeRow->addStretch(1);

    // Tidying spaces.
    auto* spaces = new QWidget(pages_);
    auto* spacesRow = Row(spaces);
    separatorsToSpaces_ = new QCheckBox(QString::fromUtf8("“_”和“.”变为空格"), spaces);
    separatorsToSpaces_->setObjectName(QStringLiteral("分隔符变空格选择框"));
    spacesToUnderscores_ = new QCheckBox(QString::fromUtf8("空格变为“_”"), spaces);
    spacesToUnderscores_->setObjectName(QStringLiteral("空格变下划线选择框"));
    spacesRow->addWidget(separatorsToSpaces_);
    spacesRow->addWidget(spacesToUnderscores_);
    spacesRow->addStretch(1);

    // Characters Windows refuses.
    auto* safe = new QWidget(pages_);
    auto* safeRow = Row(safe);
    safeReplacement_ = new QLineEdit(safe);
    safeReplacement_->setObjectName(QStringLiteral("非法字符替换编辑框"));
    // The replacement is capped at eight characters. An empty text means the refused characters
    // are deleted, as the label beside it says.
    safeReplacement_->setMaxLength(8);
    safeReplacement_->setMaximumWidth(60);
    safeRow->addWidget(Label("替换为", safe));
    safeRow->addWidget(safeReplacement_);
    safeRow->addWidget(Label("（空：删除）", safe));
    safeRow->addStretch(1);

    // The pages are added in the order remove, spaces, safe, giving them indices 0, 1 and 2. This
    // must match the combo items and the cases in ReadRule and ShowRule, because the combo's index
    // goes straight to setCurrentIndex.
    pages_->addWidget(remove);
    pages_->addWidget(spaces);
    pages_->addWidget(safe);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    auto* top = new QHBoxLayout;
    top->setSpacing(3);
    top->addWidget(kind_, 1);
    top->addWidget(add);
    column->addLayout(top);
    column->addWidget(pages_);

    // This connection is the only thing that switches pages. Setting the combo's index, whether
    // the user does it or ShowRule does, shows the matching page.
    connect(kind_, &QComboBox::currentIndexChanged, pages_, &QStackedWidget::setCurrentIndex);
    connect(add, &QPushButton::clicked, this, &ChainStepPanel::addClicked);
    // Each call loads one kind's default options into its page and also moves the combo to that
    // kind. After the third call the combo stands at 2, so the next line returns it to 0 and the
    // panel opens on removing characters.
    ShowRule(Rule{RemoveCharsOptions{}});
    ShowRule(Rule{SpacesOptions{}});
    ShowRule(Rule{WindowsSafeOptions{}});
    kind_->setCurrentIndex(0);
}

Rule ChainStepPanel::ReadRule() const
{
    // The default case covers index 0 and also -1, which is the index of an empty combo. In both
    // cases the panel reads as removing characters.
    switch (kind_->currentIndex()) {
    case 1: {
        SpacesOptions o;
        o.separatorsToSpaces = separatorsToSpaces_->isChecked();
        o.spacesToUnderscores = spacesToUnderscores_->isChecked();
        return o;
    }
    case 2: {
        WindowsSafeOptions o;
        o.replacement = QtToUtf8(safeReplacement_->text());
        return o;
    }
    default: {
        RemoveCharsOptions o;
        o.from = removeFrom_->value();
        o.count = removeCount_->value();
        o.fromEnd = removeFromEnd_->isChecked();
        return o;
    }
    }
}

bool ChainStepPanel::ShowRule(const Rule& rule)
{
    // For a rule of any other kind, nothing is touched: the controls and the combo keep what they
    // showed, and the caller gets false.
    if (const auto* o = std::get_if<RemoveCharsOptions>(&rule)) {
        kind_->setCurrentIndex(0);
        removeFrom_->setValue(o->from);
        removeCount_->setValue(o->count);
        removeFromEnd_->setChecked(o->fromEnd);
    } else if (const auto* o = std::get_if<SpacesOptions>(&rule)) {
        kind_->setCurrentIndex(1);
        separatorsToSpaces_->setChecked(o->separatorsToSpaces);
        spacesToUnderscores_->setChecked(o->spacesToUnderscores);
    } else if (const auto* o = std::get_if<WindowsSafeOptions>(&rule)) {
        kind_->setCurrentIndex(2);
        safeReplacement_->setText(Utf8ToQt(o->replacement));
    } else {
        return false;
    }
    return true;
}

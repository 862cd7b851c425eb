/*
 * Keeps the rule tabs' controls across restarts by object name. ForEachKeptControl selects the
 * named editable controls, ValueOf turns each into text and Show puts text back. The three public
 * functions all walk the same selection, so a value read at close finds its control at the next
 * start as long as that control keeps its object name.
 */
#include "main/RuleMemoryUi.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <unordered_map>

#include "widgets/TextUi.h"

namespace {
// Check buttons are stored as these two words; Show turns a button on only for kOn, so any other
// stored text counts as off.
constexpr const char* kOn = "开";
constexpr const char* kOff = "关";

// The controls of the tabs with names of their own; Qt's inner parts (a spin box's edit,
// named "qt_…", or an editable combo box's unnamed edit) are their owner's.
template <typename Visit>
void ForEachKeptControl(const QTabWidget& tabs, const Visit& visit)
{
    for (QWidget* w : tabs.findChildren<QWidget*>()) {
        const QString name = w->objectName();
        if (name.isEmpty() || name.startsWith(QStringLiteral("qt_")))
            continue;
        // The line edit inside a spin box or combo box is skipped, so each value is read once,
        // from its owner.
        if (qobject_cast<QLineEdit*>(w) && (qobject_cast<QAbstractSpinBox*>(w->parentWidget()) ||
                                            qobject_cast<QComboBox*>(w->parentWidget())))
            continue;
        auto* button = qobject_cast<QAbstractButton*>(w);
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QComboBox*>(w) ||
            (button && button->isCheckable()))
            visit(w, QtToUtf8(name));
    }
}

std::string ValueOf(QWidget* w)
{
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        return QtToUtf8(edit->text());
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(w))
        return QtToUtf8(spin->text());
    if (auto* combo = qobject_cast<QComboBox*>(w))
        return combo->isEditable() ? QtToUtf8(combo->currentText()) : std::to_string(combo->currentIndex());
    if (auto* button = qobject_cast<QAbstractButton*>(w))
        return button->isChecked() ? kOn : kOff;
    return {};
}

void Show(QWidget* w, const std::string& value)
{
    const QString text = Utf8ToQt(value);
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        edit->setText(text);
    } else if (auto* spin = qobject_cast<QSpinBox*>(w)) {
        // Text that is not a whole number leaves the spin box unchanged.
        bool ok = false;
        const int n = text.toInt(&ok);
        if (ok)
            spin->setValue(n);
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
        if (combo->isEditable()) {
            combo->setCurrentText(text);
        } else {
            bool ok = false;
            const int i = text.toInt(&ok);
            // An index outside the current item list is ignored, for example 5 saved for a box
            // that now has 3 items.
            if (ok && i >= 0 && i < combo->count())
                combo->setCurrentIndex(i);
        }
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        // A radio button is turned off by turning another of its group on.
        if (value == kOn)
            button->setChecked(true);
        else if (!button->autoExclusive())
            button->setChecked(false);
    }
}
}  // namespace

std::vector<std::string> RuleMemoryNames(const QTabWidget& tabs)
{
    std::vector<std::string> names;
    ForEachKeptControl(tabs, [&names](QWidget*, std::string name) { names.push_back(std::move(name)); });
    return names;
}

RuleMemory ReadRuleMemory(const QTabWidget& tabs)
{
    RuleMemory memory;
    memory.tab = tabs.currentIndex();
    ForEachKeptControl(tabs, [&memory](QWidget* w, std::string name) {
        memory.values.emplace_back(std::move(name), ValueOf(w));
    });
    return memory;
}

void ShowRuleMemory(QTabWidget& tabs, const RuleMemory& memory)
{
    std::unordered_map<std::string, QWidget*> byName;
    // If two controls share an object name, emplace keeps the first one found.
    ForEachKeptControl(tabs, [&byName](QWidget* w, std::string name) { byName.emplace(std::move(name), w); });
    // Choices first, texts last: a choice may fill texts of its own (a naming scheme fills
    // the pattern), and the texts the user left must win.
    auto rank = [](QWidget* w) {
        if (qobject_cast<QComboBox*>(w))
            return 0;
        if (qobject_cast<QAbstractButton*>(w))
            return 1;
        return 2;
    };
    // Pass 0 sets combo boxes, pass 1 buttons and pass 2 line edits and spin boxes, each pass
    // walking the saved values in their stored order.
    for (int pass = 0; pass < 3; ++pass)
        for (const auto& [name, value] : memory.values) {
            const auto it = byName.find(name);
            if (it != byName.end() && rank(it->second) == pass)
                Show(it->second, value);
        }
    // The tab comes back last, and only when its saved index still exists.
    if (memory.tab >= 0 && memory.tab < tabs.count())
        tabs.setCurrentIndex(memory.tab);
}

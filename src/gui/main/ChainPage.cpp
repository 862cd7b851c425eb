/*
 * Builds the chain tab: an ordered list of rule steps, each with its own on/off check, plus the
 * conflict auto-numbering option, and a named preset store kept in presets.ini in the settings
 * folder. Edits to steps_ (add, move, remove, clear, replace, check toggles, loading a preset) all
 * end in ShowSteps, which rebuilds the list from steps_, and then emit chainChanged once; Chain()
 * hands the current steps and option to whoever asked. The step panel composes the rule that "添加"
 * appends. Two reader callbacks, set by SetRuleReaders, supply the rules that other tabs show now.
 * Every preset command calls EnsurePresetsLoaded first, because the store is read lazily, and
 * writes the whole store back after each change.
 */
#include "main/ChainPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>

#include "main/ChainStepPanel.h"
#include "platform/AtomicFile.h"
#include "platform/WholeFile.h"
#include "session/AppState.h"
#include "settings/IniFile.h"
#include "widgets/Prompts.h"
#include "widgets/TextUi.h"
#include "widgets/WindowHost.h"

namespace {

QPushButton* Button(const char* name, const char* caption, QWidget* parent)
{
    auto* button = new QPushButton(QString::fromUtf8(caption), parent);
    button->setObjectName(QString::fromUtf8(name));
    return button;
}

QStringList PresetFileFilters()
{
    return {QString::fromUtf8("预设文件 (*.ini)"), QString::fromUtf8("所有文件 (*)")};
}

std::string PathBytes(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

}  // namespace

ChainPage::ChainPage(WindowHost& host, QWidget* parent)
    : RulePage(RuleTab::Chain, parent), host_(host), store_(PresetsFilePath(host.state().SettingsFolder()))
{
    setObjectName(QStringLiteral("组合规则页"));
    BuildControls();
}

void ChainPage::BuildControls()
{
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("规则链列表框"));
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    autoNumber_ = new QCheckBox(QString::fromUtf8("冲突时自动编号"), this);
    autoNumber_->setObjectName(QStringLiteral("冲突时自动编号选择框"));
    autoNumber_->setToolTip(QString::fromUtf8("新文件名已被占用时，在扩展名前加上“ (1)”“ (2)”…"));
    auto* left = new QVBoxLayout;
    left->setSpacing(2);
    left->addWidget(list_, 1);
    left->addWidget(autoNumber_);

    auto* up = Button("上移步骤按钮", "上移", this);
    auto* down = Button("下移步骤按钮", "下移", this);
    auto* remove = Button("删除步骤按钮", "删除", this);
    auto* clear = Button("清空规则链按钮", "清空", this);
    auto* replace = Button("替换步骤按钮", "替换步骤", this);
    replace->setToolTip(QString::fromUtf8("把所选步骤所属选项卡上现在的选项写回该步骤"));
    auto* buttons = new QGridLayout;
    buttons->setSpacing(3);
    buttons->addWidget(up, 0, 0);
    buttons->addWidget(down, 0, 1);
    buttons->addWidget(remove, 1, 0);
    buttons->addWidget(clear, 1, 1);
    buttons->addWidget(replace, 2, 0, 1, 2);
    // The empty stretch row keeps the buttons packed at the top of the column.
    buttons->setRowStretch(3, 1);

    stepPanel_ = new ChainStepPanel(this);
    presets_ = new QComboBox(this);
    presets_->setObjectName(QStringLiteral("预设组合框"));
    presets_->setEditable(true);
    presets_->setInsertPolicy(QComboBox::NoInsert);
    presets_->setMinimumContentsLength(8);
    presets_->setToolTip(QString::fromUtf8("选择一个预设载入规则链；输入新名称后按“保存”"));
    auto* save = Button("保存预设按钮", "保存", this);
    auto* drop = Button("删除预设按钮", "删除", this);
    auto* presetRow = new QHBoxLayout;
    presetRow->setSpacing(3);
    presetRow->addWidget(new QLabel(QString::fromUtf8("预设："), this));
    presetRow->addWidget(presets_, 1);
    presetRow->addWidget(save);
    presetRow->addWidget(drop);
    auto* right = new QVBoxLayout;
    right->setSpacing(3);
    right->addWidget(stepPanel_);
    right->addLayout(presetRow);
    right->addStretch(1);

    auto* page = new QHBoxLayout(this);
    page->setContentsMargins(2, 2, 2, 2);
    page->setSpacing(4);
    // The step list and the right column share the spare width 3 : 4, and the button grid keeps
    // its natural width.
    page->addLayout(left, 3);
    page->addLayout(buttons);
    page->addLayout(right, 4);

    // itemChanged fires for any change to an item's data, so the handler compares the check with
    // the stored flag and emits only on a real toggle; ShowSteps blocks this signal while it
    // rebuilds.
    connect(list_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        const int row = list_->row(item);
        if (row < 0 || row >= static_cast<int>(steps_.size()))
            return;
        const bool enabled = item->checkState() == Qt::Checked;
        if (steps_[static_cast<std::size_t>(row)].enabled == enabled)
            return;
        steps_[static_cast<std::size_t>(row)].enabled = enabled;
        Q_EMIT chainChanged();
    });
    connect(list_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        const int row = list_->row(item);
        if (row >= 0 && row < static_cast<int>(steps_.size()))
            Q_EMIT stepOpened(steps_[static_cast<std::size_t>(row)].rule);
    });
    connect(autoNumber_, &QCheckBox::toggled, this, &ChainPage::chainChanged);
    connect(up, &QPushButton::clicked, this, [this] { MoveSelected(-1); });
    connect(down, &QPushButton::clicked, this, [this] { MoveSelected(1); });
    connect(remove, &QPushButton::clicked, this, &ChainPage::RemoveSelected);
    connect(clear, &QPushButton::clicked, this, &ChainPage::ClearSteps);
    connect(replace, &QPushButton::clicked, this, &ChainPage::ReplaceSelected);
    connect(stepPanel_, &ChainStepPanel::addClicked, this, [this] { AddStep(stepPanel_->ReadRule()); });
    // activated carries the index, and the preset is looked up by that item's text, not by what is
    // typed in the edit field.
    connect(presets_, &QComboBox::activated, this, [this](int index) { LoadPreset(presets_->itemText(index)); });
    connect(save, &QPushButton::clicked, this, &ChainPage::SavePreset);
    connect(drop, &QPushButton::clicked, this, &ChainPage::DeletePreset);
}

Rule ChainPage::ReadRule() const
{
    return stepPanel_->ReadRule();
}

void ChainPage::ShowRule(const Rule& rule)
{
    // The panel reports whether the shown rule differed, so ruleChanged is not emitted for a rule
    // that is already shown.
    if (stepPanel_->ShowRule(rule))
        Q_EMIT ruleChanged();
}

RuleChain ChainPage::Chain() const
{
    RuleChain chain;
    chain.steps = steps_;
    chain.autoNumberConflicts = autoNumber_->isChecked();
    return chain;
}

void ChainPage::SetRuleReaders(std::function<Rule(const Rule&)> tabRule, std::function<Rule()> singleRule)
{
    tabRule_ = std::move(tabRule);
    singleRule_ = std::move(singleRule);
}

int ChainPage::SelectedStep() const
{
    const auto selected = list_->selectionModel()->selectedRows();
    // The list allows a single selection, so the first selected row is the only one; -1 means
    // nothing is selected.
    return selected.isEmpty() ? -1 : selected.front().row();
}

// Rebuilds the list's rows from the steps and selects row `select` (none when out of range).
void ChainPage::ShowSteps(int select)
{
    {
        // The blocker lives only in this inner scope, so setting the current row below still sends
        // its selection signals.
        const QSignalBlocker blocker(list_);
        list_->clear();
        for (std::size_t i = 0; i < steps_.size(); ++i) {
            auto* item = new QListWidgetItem(Utf8ToQt(StepSummary(steps_[i].rule)), list_);
            // Items are checkable and selectable but not editable, so their text always comes from
            // StepSummary.
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            item->setCheckState(steps_[i].enabled ? Qt::Checked : Qt::Unchecked);
            item->setToolTip(item->text());
        }
    }
    if (select >= 0 && select < list_->count())
        list_->setCurrentRow(select);
}

void ChainPage::AddStep(const Rule& rule)
{
    steps_.push_back({rule, true});
    ShowSteps(static_cast<int>(steps_.size()) - 1);
    Q_EMIT chainChanged();
}

void ChainPage::MoveSelected(int by)
{
    const int row = SelectedStep();
    const int to = row + by;
    // With 3 steps, moving row 2 down gives `to` 3, which is out of range, so nothing changes and
    // no signal is sent.
    if (row < 0 || to < 0 || to >= static_cast<int>(steps_.size()))
        return;
    std::swap(steps_[static_cast<std::size_t>(row)], steps_[static_cast<std::size_t>(to)]);
    ShowSteps(to);
    Q_EMIT chainChanged();
}

void ChainPage::RemoveSelected()
{
    const int row = SelectedStep();
    if (row < 0)
        return;
    steps_.erase(steps_.begin() + row);
    // Keeps a selection where the removed row was: removing row 2 of 3 selects the new last row,
    // 1; removing the only step gives min(0, -1) = -1, so nothing is selected.
    ShowSteps(std::min(row, static_cast<int>(steps_.size()) - 1));
    Q_EMIT chainChanged();
}

// The selected step takes the options its kind's tab shows now (after a double-click opened
// it there and the user edited them).
void ChainPage::ReplaceSelected()
{
    const int row = SelectedStep();
    // tabRule_ is unset until SetRuleReaders runs; the command then does nothing.
    if (row < 0 || !tabRule_)
        return;
    ChainStep& step = steps_[static_cast<std::size_t>(row)];
    const Rule edited = tabRule_(step.rule);
    // An unchanged rule leaves the list and the chain as they are, with no signal.
    if (edited == step.rule)
        return;
    step.rule = edited;
    ShowSteps(row);
    Q_EMIT chainChanged();
}

void ChainPage::ClearSteps()
{
    // Clearing an empty chain sends no chainChanged.
    if (steps_.empty())
        return;
    steps_.clear();
    ShowSteps(-1);
    Q_EMIT chainChanged();
}

void ChainPage::showEvent(QShowEvent* event)
{
    RulePage::showEvent(event);
    EnsurePresetsLoaded();
}

void ChainPage::Tell(const QString& text, int flags)
{
    host_.prompts().Message(host_.hostWidget(), text, ProgramCaption(), flags);
}

bool ChainPage::Ask(const QString& text)
{
    // True only when the user answers Yes.
    return host_.prompts().Message(host_.hostWidget(), text, ProgramCaption(),
                                   MessageFlags::YesNo | MessageFlags::Warning);
}

// presets.ini is read when the chain tab first shows (or a preset command first runs); a
// damaged file has then been set aside, which the user is told once.
void ChainPage::EnsurePresetsLoaded()
{
    if (presetsLoaded_)
        return;
    // The flag is set before loading, so a failed or damaged read is not tried again and its
    // report is shown only once.
    presetsLoaded_ = true;
    store_.Load();
    ListPresets(QString());
    const std::string report = store_.TakeDamageReport();
    if (!report.empty())
        Tell(Utf8ToQt(report), MessageFlags::Warning);
}

void ChainPage::ListPresets(const QString& select)
{
    // The box is refilled with its signals blocked, so clearing and refilling does not reach
    // LoadPreset.
    const QSignalBlocker blocker(presets_);
    presets_->clear();
    for (const std::string& name : store_.Names())
        presets_->addItem(Utf8ToQt(name));
    // findText gives -1 for a name not in the store (or an empty one), which leaves no item chosen
    // and clears the edit text.
    presets_->setCurrentIndex(presets_->findText(select));
    if (presets_->currentIndex() < 0)
        presets_->setEditText(QString());
}

void ChainPage::LoadPreset(const QString& name)
{
    const Preset* preset = store_.Find(QtToUtf8(name));
    // An unknown name, such as text typed but never saved, leaves the chain as it is.
    if (!preset)
        return;
    steps_ = preset->chain.steps;
    {
        // The toggle is blocked so loading sends a single chainChanged below, not a second one
        // from the check box.
        const QSignalBlocker blocker(autoNumber_);
        autoNumber_->setChecked(preset->chain.autoNumberConflicts);
    }
    ShowSteps(steps_.empty() ? -1 : 0);
    Q_EMIT chainChanged();
}

bool ChainPage::SaveStore()
{
    if (store_.Save())
        return true;
    // The path is decoded from raw bytes for display only.
    Tell(QString::fromUtf8("无法保存预设文件：") + QFile::decodeName(store_.path().c_str()), MessageFlags::Error);
    return false;
}

// Keeps the chain (or, with no steps, the rule of the tab the chain stands in for) under the
// name typed or chosen in 预设组合框.
void ChainPage::SavePreset()
{
    EnsurePresetsLoaded();
    const QString name = presets_->currentText();
    const std::string bytes = QtToUtf8(name);
    // An invalid name returns before any lookup or prompt, so nothing in the store changes.
    if (!IsValidPresetName(bytes)) {
        Tell(QString::fromUtf8("请在“预设”框中输入预设名称（不能为空，首尾不能有空格，不能含有“[”“]”或换行）。"),
             MessageFlags::Warning);
        return;
    }
    if (store_.Find(bytes) && !Ask(QString::fromUtf8("已有名为“%1”的预设，是否替换它？").arg(name)))
        return;
    Preset preset{bytes, Chain()};
    // An empty chain is saved as a one-step chain of the rule singleRule_ returns, when that
    // reader is set.
    if (preset.chain.steps.empty() && singleRule_)
        preset.chain.steps.push_back({singleRule_(), true});
    // The preset enters the store before the file is written, so it is listed even when SaveStore
    // reports a failure.
    store_.Put(std::move(preset));
    SaveStore();
    // The list is refilled with the saved name chosen.
    ListPresets(name);
}

void ChainPage::DeletePreset()
{
    EnsurePresetsLoaded();
    const QString name = presets_->currentText();
    // The name is taken from the edit text, so a typed name must match a stored preset exactly.
    if (!store_.Find(QtToUtf8(name))) {
        Tell(QString::fromUtf8("没有名为“%1”的预设。").arg(name), MessageFlags::Warning);
        return;
    }
    if (!Ask(QString::fromUtf8("是否删除预设“%1”？").arg(name)))
        return;
    store_.Remove(QtToUtf8(name));
    SaveStore();
    ListPresets(QString());
}

void ChainPage::ImportPresets()
{
    EnsurePresetsLoaded();
    const QStringList chosen = host_.prompts().PickFiles(host_.hostWidget(), QString::fromUtf8("导入预设"),
                                                         QDir::homePath(), PresetFileFilters());
    QString last;
    for (const QString& path : chosen) {
        std::string bytes;
        std::optional<std::vector<Preset>> presets;
        // A file is parsed only when it could be read as a regular file; the bytes go through
        // IniFile before ReadPresetsText reads them.
        if (ReadRegularFile(PathBytes(path), bytes)) {
            IniFile ini;
            ini.LoadBytes(std::move(bytes));
            presets = ReadPresetsText(ini.Text());
        }
        // An unreadable file, an unparsable one, or one holding no presets each get one warning,
        // and the other chosen files are still imported.
        if (!presets || presets->empty()) {
            Tell(QString::fromUtf8("“%1”不是可读的预设文件，未导入。").arg(path), MessageFlags::Warning);
            continue;
        }
        for (Preset& preset : *presets) {
            const QString name = Utf8ToQt(preset.name);
            if (store_.Find(preset.name) && !Ask(QString::fromUtf8("已有名为“%1”的预设，是否替换它？").arg(name)))
                continue;
            store_.Put(std::move(preset));
            // `last` holds the name of the last preset actually stored; declined replacements do
            // not count.
            last = name;
        }
    }
    // A cancelled dialog, or nothing stored, means no write and the chain stays as it is.
    if (last.isEmpty())
        return;
    SaveStore();
    ListPresets(last);
    // The last imported preset is chosen in the box and loaded into the chain.
    LoadPreset(last);
}

void ChainPage::ExportPreset()
{
    EnsurePresetsLoaded();
    const QString name = presets_->currentText();
    const Preset* preset = store_.Find(QtToUtf8(name));
    if (!preset) {
        Tell(QString::fromUtf8("请先在“组合规则”选项卡的“预设”中选择要导出的预设。"), MessageFlags::Warning);
        return;
    }
    // The suggested file is "<preset name>.ini" in the home folder.
    const QString path = host_.prompts().PickSaveFile(host_.hostWidget(), QString::fromUtf8("导出预设"),
                                                      QDir::homePath() + QLatin1Char('/') + name +
                                                          QStringLiteral(".ini"),
                                                      PresetFileFilters());
    if (path.isEmpty())
        return;
    // Only the chosen preset is written, as the whole contents of the target file.
    if (!ReplaceFileContents(PathBytes(path), PresetsText({*preset}), SystemFileOps()))
        Tell(QString::fromUtf8("无法写入文件：%1").arg(path), MessageFlags::Error);
}

#include "main/RulePanel.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>

#include "main/RulePage.h"
#include "session/AppState.h"
#include "text/Numbers.h"
#include "widgets/LineEditUi.h"
#include "widgets/TextUi.h"
#include "ui_MainWindow.h"

namespace {

std::string Bytes(const QLineEdit* box)
{
    return QtToUtf8(box->text());
}

std::int32_t Number(const QLineEdit* box)
{
    return ParseDecimal(Bytes(box));
}

Rule ReadNumbering(const Ui::MainWindow& ui, const AppState&)
{
    NumberingOptions o;
    o.rebuildName = ui.常规文件名单选框->isChecked() || ui.常规全部单选框->isChecked();
    o.rebuildExtension = ui.常规扩展名单选框->isChecked() || ui.常规全部单选框->isChecked();
    o.start = Number(ui.起始量编辑框);
    o.increment = Number(ui.增量编辑框);
    o.namePrefix = Bytes(ui.文件名前缀编辑框);
    o.mainName = Bytes(ui.文件名编辑框);
    o.nameSuffix = Bytes(ui.文件名后缀编辑框);
    o.nameDigits = Number(ui.文件名位数调节编辑框);
    o.extPrefix = Bytes(ui.扩展名前缀编辑框);
    o.newExtension = Bytes(ui.新扩展名编辑框);
    o.extSuffix = Bytes(ui.扩展名后缀编辑框);
    o.extDigitsEmpty = ui.扩展名位数调节编辑框->text().isEmpty();
    o.extDigits = Number(ui.扩展名位数调节编辑框);
    return o;
}

Rule ReadReplace(const Ui::MainWindow& ui, const AppState&)
{
    ReplaceOptions o;
    o.find = Bytes(ui.查找内容编辑框);
    o.replacement = Bytes(ui.替换为编辑框);
    o.caseSensitive = ui.区分大小写选择框->isChecked();
    o.searchNames = ui.仅文件名单选框->isChecked() || ui.替换删除全部单选框->isChecked();
    o.searchExtensions = ui.仅扩展名单选框->isChecked() || ui.替换删除全部单选框->isChecked();
    return o;
}

InsertMode Mode(const QRadioButton* position, const QRadioButton* end)
{
    if (position->isChecked())
        return InsertMode::Position;
    if (end->isChecked())
        return InsertMode::End;
    return InsertMode::None;
}

Rule ReadInsert(const Ui::MainWindow& ui, const AppState&)
{
    InsertOptions o;
    o.nameText = Bytes(ui.插入到文件名的字符编辑框);
    o.nameMode = Mode(ui.插入文件名位置单选框, ui.插入文件名尾单选框);
    o.namePosition = Number(ui.插入文件名位置编辑框);
    o.extText = Bytes(ui.插入到扩展名的字符编辑框);
    o.extMode = Mode(ui.插入扩展名位置单选框, ui.插入扩展名尾单选框);
    o.extPosition = Number(ui.插入扩展名位置编辑框);
    return o;
}

CaseMode ReadCaseMode(const QRadioButton* upper, const QRadioButton* lower,
                      const QRadioButton* firstUpper)
{
    if (upper->isChecked())
        return CaseMode::AllUpper;
    if (lower->isChecked())
        return CaseMode::AllLower;
    if (firstUpper->isChecked())
        return CaseMode::FirstUpper;
    return CaseMode::FirstLower;
}

Rule ReadCase(const Ui::MainWindow& ui, const AppState&)
{
    CaseOptions o;
    o.nameMode = ReadCaseMode(ui.文件名全部大写单选框, ui.文件名全部小写单选框, ui.文件名首字母大写单选框);
    o.extMode = ReadCaseMode(ui.扩展名全部大写单选框, ui.扩展名全部小写单选框, ui.扩展名首字母大写单选框);
    return o;
}

Rule ReadTagNaming(const Ui::MainWindow& ui, const AppState& state)
{
    TagNamingOptions o;
    o.pattern = Bytes(ui.MP3命名规则编辑框);
    o.preferV1 = ui.V1优先单选框->isChecked();
    o.codePage = state.settings.tagCodePage;
    return o;
}

// Each tab and the reader that builds its rule from the tab's controls.
struct TabReader {
    RuleTab tab;
    Rule (*read)(const Ui::MainWindow&, const AppState&);
};
constexpr TabReader kTabReaders[] = {
    {RuleTab::Numbering, ReadNumbering}, {RuleTab::Replace, ReadReplace}, {RuleTab::Insert, ReadInsert},
    {RuleTab::Case, ReadCase},           {RuleTab::Tags, ReadTagNaming},
};

// On: caption and labels black, boxes enabled. Off: grey (red, green, blue 128), disabled.
void SetGroupOn(QGroupBox* group, std::initializer_list<QLabel*> labels,
                std::initializer_list<QLineEdit*> boxes, bool on)
{
    const QColor colour = on ? QColor(0, 0, 0) : QColor(128, 128, 128);
    auto paint = [&colour](QWidget* w) {
        QPalette p = w->palette();
        p.setColor(QPalette::WindowText, colour);
        w->setPalette(p);
    };
    paint(group);
    for (auto* label : labels)
        paint(label);
    for (auto* box : boxes)
        box->setEnabled(on);
}

void SetNameGroupOn(Ui::MainWindow& ui, bool on)
{
    SetGroupOn(ui.文件名分组框, {ui.前缀1标签, ui.文件名标签, ui.文件名位数调节标签, ui.后缀1标签},
               {ui.文件名前缀编辑框, ui.文件名编辑框, ui.文件名位数调节编辑框, ui.文件名后缀编辑框}, on);
}

void SetExtensionGroupOn(Ui::MainWindow& ui, bool on)
{
    SetGroupOn(ui.扩展名分组框, {ui.前缀2标签, ui.新扩展名标签, ui.扩展名位数标签, ui.后缀2标签},
               {ui.扩展名前缀编辑框, ui.新扩展名编辑框, ui.扩展名位数调节编辑框, ui.扩展名后缀编辑框}, on);
}

void SetLabelGrey(QLabel* label, bool grey)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, grey ? QColor(128, 128, 128) : QColor(0, 0, 0));
    label->setPalette(p);
}

}  // namespace

RulePanel::RulePanel(Ui::MainWindow& ui, AppState& state, QObject* parent)
    : QObject(parent), ui_(ui), state_(state)
{
    setObjectName(QStringLiteral("规则面板"));
    Connect();
}

Rule RulePanel::ReadRuleOfTab(RuleTab tab) const
{
    for (const RulePage* page : pages_)
        if (page->Tab() == tab)
            return page->ReadRule();
    for (const TabReader& reader : kTabReaders)
        if (reader.tab == tab)
            return reader.read(ui_, state_);
    return Rule{};  // every tab has its reader; a page without one reads as the first tab's rule
}

Rule RulePanel::CurrentRule() const
{
    return ReadRuleOfTab(CurrentTab());
}

void RulePanel::AddPage(RulePage* page, const QString& caption)
{
    QTabWidget& tabs = *ui_.选择夹;
    int at = 0;
    while (at < tabs.count() && RuleTabOfPage(tabs, at) < page->Tab())
        ++at;
    tabs.insertTab(at, page, caption);
    pages_.push_back(page);
    connect(page, &RulePage::ruleChanged, this, &RulePanel::Changed);
}

RuleTab RulePanel::CurrentTab() const
{
    return CurrentRuleTab(*ui_.选择夹);
}

void RulePanel::Changed()
{
    if (!clearing_)
        Q_EMIT ruleChanged();
}

// Empties the nine boxes of the numbering tab with a single change announced at the end.
void RulePanel::ClearNumberingBoxes()
{
    clearing_ = true;
    for (QLineEdit* box : std::initializer_list<QLineEdit*>{ui_.文件名前缀编辑框, ui_.文件名编辑框, ui_.文件名位数调节编辑框,
                           ui_.文件名后缀编辑框, ui_.扩展名前缀编辑框, ui_.新扩展名编辑框,
                           ui_.扩展名位数调节编辑框, ui_.扩展名后缀编辑框, ui_.起始量编辑框})
        SetTextRaisingChange(box, QString());
    clearing_ = false;
    Changed();
}

void RulePanel::Connect()
{
    auto& ui = ui_;
    auto preview = [this] { Changed(); };

    // Creation-time state: the extension group is off to match the checked scope.
    SetExtensionGroupOn(ui, false);
    {
        QPalette p = ui.新扩展名编辑框->palette();
        p.setColor(QPalette::Text, QColor(255, 0, 0));
        ui.新扩展名编辑框->setPalette(p);
    }

    connect(ui.选择夹, &QTabWidget::currentChanged, this, preview);

    // Edit boxes that share the prefix box's content-changed handling (tags 1 to 11),
    // and radio buttons that share the "file name only" button's click (tags 20 to 29).
    QList<QLineEdit*> boxes{ui.文件名前缀编辑框};
    QList<QRadioButton*> radios{ui.仅文件名单选框};
    for (auto* box : ui.选择夹->findChildren<QLineEdit*>()) {
        const int tag = box->property("tag").toInt();
        if (tag >= 1 && tag <= 11)
            boxes.append(box);
    }
    for (auto* radio : ui.选择夹->findChildren<QRadioButton*>()) {
        const int tag = radio->property("tag").toInt();
        if (tag >= 20 && tag <= 29)
            radios.append(radio);
    }
    for (auto* box : boxes)
        connect(box, &QLineEdit::textChanged, this, preview);
    for (auto* radio : radios)
        connect(radio, &QRadioButton::clicked, this, preview);

    connect(ui.常规文件名单选框, &QRadioButton::clicked, this, [this, preview] {
        SetNameGroupOn(ui_, true);
        SetExtensionGroupOn(ui_, false);
        preview();
    });
    connect(ui.常规扩展名单选框, &QRadioButton::clicked, this, [this, preview] {
        SetNameGroupOn(ui_, false);
        SetExtensionGroupOn(ui_, true);
        preview();
    });
    connect(ui.常规全部单选框, &QRadioButton::clicked, this, [this, preview] {
        SetNameGroupOn(ui_, true);
        SetExtensionGroupOn(ui_, true);
        preview();
    });
    connect(ui.常规清空按钮, &QPushButton::clicked, this, [this] { ClearNumberingBoxes(); });
    connect(ui.区分大小写选择框, &QCheckBox::clicked, this, preview);

    // Insertion tab: the extension text follows the name text while "保持一致" is on.
    connect(ui.插入到文件名的字符编辑框, &QLineEdit::textChanged, this, [this, preview](const QString& text) {
        if (ui_.保持一致选择框->isChecked())
            SetTextRaisingChange(ui_.插入到扩展名的字符编辑框, text);
        preview();
    });
    connect(ui.插入到扩展名的字符编辑框, &QLineEdit::textChanged, this, preview);
    connect(ui.保持一致选择框, &QCheckBox::clicked, this, [this](bool checked) {
        SetLabelGrey(ui_.插入扩展名标签, checked);
        ui_.插入到扩展名的字符编辑框->setEnabled(!checked);
        if (checked)
            SetTextRaisingChange(ui_.插入到扩展名的字符编辑框, ui_.插入到文件名的字符编辑框->text());
    });
    auto positionToggle = [this, preview](QRadioButton* radio, QLineEdit* box, bool enable) {
        connect(radio, &QRadioButton::clicked, this, [radio, box, enable, preview] {
            if (radio->isChecked())
                box->setEnabled(enable);
            preview();
        });
    };
    positionToggle(ui.插入文件名位置单选框, ui.插入文件名位置编辑框, true);
    positionToggle(ui.插入文件名尾单选框, ui.插入文件名位置编辑框, false);
    positionToggle(ui.插入扩展名位置单选框, ui.插入扩展名位置编辑框, true);
    positionToggle(ui.插入扩展名尾单选框, ui.插入扩展名位置编辑框, false);
    connect(ui.插入文件名位置编辑框, &QLineEdit::textChanged, this, preview);
    connect(ui.插入扩展名位置编辑框, &QLineEdit::textChanged, this, preview);
}

/*
 * Reads the rule tabs into Rule values and writes Rule values back into them. Each form tab has a
 * reader in kTabReaders, and pages added with AddPage supply their own ReadRule; ReadRuleOfTab
 * tries the pages first. CurrentChain returns either the chain page's steps or the current tab's
 * rule as one step. Changed emits ruleChanged unless quiet_ is set, and ShowRule and
 * ClearNumberingBoxes set it so that many control changes go out as one announcement.
 */
#include "main/RulePanel.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "main/ChainPage.h"
#include "main/RulePage.h"
#include "session/AppState.h"
#include "text/Numbers.h"
#include "widgets/LineEditUi.h"
#include "widgets/TextUi.h"
#include "ui_MainWindow.h"

namespace {

// Every text option is kept as the line edit's text in UTF-8.
std::string Bytes(const QLineEdit* box)
{
    return QtToUtf8(box->text());
}

std::int32_t Number(const QLineEdit* box)
{
    // Empty or non-numeric text yields whatever ParseDecimal returns for it, which is why the
    // extension digits box also records whether it is empty.
    return ParseDecimal(Bytes(box));
}

Rule ReadNumbering(const Ui::MainWindow& ui, const AppState&, const PanelExtras& extras)
{
    NumberingOptions o;
    // The 全部 radio turns on both rebuilds; the name and extension radios each turn on one.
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
    // Kept apart from extDigits so an empty box and a box holding a number can be told apart, and
    // ShowOnForm can restore the empty box.
    o.extDigitsEmpty = ui.扩展名位数调节编辑框->text().isEmpty();
    o.extDigits = Number(ui.扩展名位数调节编辑框);
    o.restartPerFolder = extras.restartPerFolder->isChecked();
    return o;
}

Rule ReadReplace(const Ui::MainWindow& ui, const AppState&, const PanelExtras& extras)
{
    ReplaceOptions o;
    o.find = Bytes(ui.查找内容编辑框);
    o.replacement = Bytes(ui.替换为编辑框);
    o.caseSensitive = ui.区分大小写选择框->isChecked();
    o.searchNames = ui.仅文件名单选框->isChecked() || ui.替换删除全部单选框->isChecked();
    o.searchExtensions = ui.仅扩展名单选框->isChecked() || ui.替换删除全部单选框->isChecked();
    o.regex = extras.regex->isChecked();
    return o;
}

InsertMode Mode(const QRadioButton* position, const QRadioButton* end)
{
    // Position wins if both radios are checked; neither checked gives None, a state
    // CheckInsertMode can set.
    if (position->isChecked())
        return InsertMode::Position;
    if (end->isChecked())
        return InsertMode::End;
    return InsertMode::None;
}

Rule ReadInsert(const Ui::MainWindow& ui, const AppState&, const PanelExtras&)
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
                      const QRadioButton* firstUpper, const QRadioButton* title)
{
    // Title is tested first; when none of the four is checked the result is FirstLower, whose own
    // radio this reader never looks at.
    if (title->isChecked())
        return CaseMode::Title;
    if (upper->isChecked())
        return CaseMode::AllUpper;
    if (lower->isChecked())
        return CaseMode::AllLower;
    if (firstUpper->isChecked())
        return CaseMode::FirstUpper;
    return CaseMode::FirstLower;
}

Rule ReadCase(const Ui::MainWindow& ui, const AppState&, const PanelExtras& extras)
{
    CaseOptions o;
    o.nameMode = ReadCaseMode(ui.文件名全部大写单选框, ui.文件名全部小写单选框, ui.文件名首字母大写单选框,
                              extras.nameTitle);
    o.extMode = ReadCaseMode(ui.扩展名全部大写单选框, ui.扩展名全部小写单选框, ui.扩展名首字母大写单选框,
                             extras.extTitle);
    return o;
}

Rule ReadTagNaming(const Ui::MainWindow& ui, const AppState& state, const PanelExtras&)
{
    TagNamingOptions o;
    o.pattern = Bytes(ui.MP3命名规则编辑框);
    o.preferV1 = ui.V1优先单选框->isChecked();
    // The code page comes from the settings rather than the tab, so the tag rule changes with the
    // code page without any tab control changing.
    o.codePage = state.settings.tagCodePage;
    return o;
}

// Each tab and the reader that builds its rule from the tab's controls.
struct TabReader {
    RuleTab tab;
    Rule (*read)(const Ui::MainWindow&, const AppState&, const PanelExtras&);
};
// Searched by ReadRuleOfTab only after the added pages.
constexpr TabReader kTabReaders[] = {
    {RuleTab::Numbering, ReadNumbering}, {RuleTab::Replace, ReadReplace}, {RuleTab::Insert, ReadInsert},
    {RuleTab::Case, ReadCase},           {RuleTab::Tags, ReadTagNaming},
};

// On: caption and labels black, boxes enabled. Off: grey (red, green, blue 128), disabled.
void SetGroupOn(QGroupBox* group, std::initializer_list<QLabel*> labels,
                std::initializer_list<QLineEdit*> boxes, bool on)
{
    // Off paints the group's caption and labels mid-grey (128, 128, 128) and disables the boxes;
    // the labels stay enabled.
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
    // AddExtras must run before Connect, which connects signals of the controls AddExtras creates.
    AddExtras();
    Connect();
}

Rule RulePanel::ReadRuleOfTab(RuleTab tab) const
{
    // A page added for a tab overrides the form reader of the same tab.
    for (const RulePage* page : pages_)
        if (page->Tab() == tab)
            return page->ReadRule();
    for (const TabReader& reader : kTabReaders)
        if (reader.tab == tab)
            return reader.read(ui_, state_, extras_);
    return Rule{};  // every tab has its reader; a page without one reads as the first tab's rule
}

Rule RulePanel::CurrentRule() const
{
    const RuleTab tab = CurrentTab();
    // On the chain tab the rule is the last other tab's, kept in lastRuleTab_ by the
    // currentChanged handler in Connect.
    return ReadRuleOfTab(tab == RuleTab::Chain ? lastRuleTab_ : tab);
}

RuleChain RulePanel::CurrentChain() const
{
    // Any other tab, or an empty chain, gives a one-step chain holding CurrentRule, enabled.
    if (chain_ && CurrentTab() == RuleTab::Chain) {
        RuleChain chain = chain_->Chain();
        if (!chain.steps.empty())
            return chain;
    }
    RuleChain alone;
    alone.steps.push_back({CurrentRule(), true});
    return alone;
}

Rule RulePanel::RuleToAdd() const
{
    // On the chain tab the chain page's own rule is added; elsewhere the current tab's.
    return CurrentTab() == RuleTab::Chain && chain_ ? chain_->ReadRule() : CurrentRule();
}

void RulePanel::AddChainPage(ChainPage* page, const QString& caption)
{
    chain_ = page;
    AddPage(page, caption);
    // The first reader returns the panel's current rule of the same kind as `like`: a chain-only
    // kind comes from the chain page only when that page's rule has the same kind, otherwise
    // `like` is returned unchanged. The second reads the last non-chain tab.
    page->SetRuleReaders([this](const Rule& like) {
        const RuleKindInfo& kind = KindOf(like);
        if (kind.chainOnly)
            return chain_->ReadRule().index() == like.index() ? chain_->ReadRule() : like;
        return ReadRuleOfTab(TabOfRule(like));
    }, [this] { return ReadRuleOfTab(lastRuleTab_); });
    // A change of the chain changes the names only while the chain applies.
    connect(page, &ChainPage::chainChanged, this, [this] {
        if (CurrentTab() == RuleTab::Chain)
            Changed();
    });
    connect(page, &ChainPage::stepOpened, this, &RulePanel::ShowRule);
    connect(addToChain_, &QPushButton::clicked, this, [this] { chain_->AddStep(RuleToAdd()); });
    // The add button, hidden by AddExtras, only appears once there is a chain to add to.
    addToChain_->setVisible(true);
}

void RulePanel::AddPage(RulePage* page, const QString& caption)
{
    QTabWidget& tabs = *ui_.选择夹;
    int at = 0;
    // Stops at the first tab whose RuleTab is not below the page's, so tabs stay ordered by
    // RuleTab and a tab with an equal value ends up after the new page.
    while (at < tabs.count() && RuleTabOfPage(tabs, at) < page->Tab())
        ++at;
    tabs.insertTab(at, page, caption);
    pages_.push_back(page);
    connect(page, &RulePage::ruleChanged, this, &RulePanel::Changed);
}

RulePage* RulePanel::PageOfKind(const Rule& rule) const
{
    // The chain page is skipped, so a kind it can also edit resolves to its own page; the first
    // matching page wins.
    for (RulePage* page : pages_)
        if (page != chain_ && page->Edits(rule))
            return page;
    return nullptr;
}

RuleTab RulePanel::TabOfRule(const Rule& rule) const
{
    if (KindOf(rule).chainOnly)
        return RuleTab::Chain;
    if (const RulePage* page = PageOfKind(rule))
        return page->Tab();
    // The form's five tabs hold the first five kinds, in the same order.
    return static_cast<RuleTab>(rule.index());
}

RuleTab RulePanel::CurrentTab() const
{
    return CurrentRuleTab(*ui_.选择夹);
}

void RulePanel::Changed()
{
    if (!quiet_)
        Q_EMIT ruleChanged();
}

// Empties the nine boxes of the numbering tab with a single change announced at the end.
void RulePanel::ClearNumberingBoxes()
{
    quiet_ = true;
    // Each box's change would otherwise emit ruleChanged; with quiet_ set they are absorbed and
    // the one Changed call follows.
    for (QLineEdit* box : std::initializer_list<QLineEdit*>{ui_.文件名前缀编辑框, ui_.文件名编辑框, ui_.文件名位数调节编辑框,
                           ui_.文件名后缀编辑框, ui_.扩展名前缀编辑框, ui_.新扩展名编辑框,
                           ui_.扩展名位数调节编辑框, ui_.扩展名后缀编辑框, ui_.起始量编辑框})
        SetTextRaisingChange(box, QString());
    quiet_ = false;
    Changed();
}

void RulePanel::Connect()
{
    auto& ui = ui_;
    auto preview = [this] { Changed(); };

    // Creation-time state: the extension group is off to match the checked scope.
    SetExtensionGroupOn(ui, false);
    {
        // The new extension box writes its text in red, set once here.
        QPalette p = ui.新扩展名编辑框->palette();
        p.setColor(QPalette::Text, QColor(255, 0, 0));
        ui.新扩展名编辑框->setPalette(p);
    }

    // The tab the chain tab stands in for while its chain is empty: the last other one.
    connect(ui.选择夹, &QTabWidget::currentChanged, this, [this] {
        // Connected before the preview handler below, and Qt calls slots in the order they were
        // connected, so CurrentRule already sees the updated tab; arriving on the chain tab leaves
        // the tab just left in place.
        if (CurrentTab() != RuleTab::Chain)
            lastRuleTab_ = CurrentTab();
    });
    connect(ui.选择夹, &QTabWidget::currentChanged, this, preview);

    // Edit boxes that share the prefix box's content-changed handling (tags 1 to 11),
    // and radio buttons that share the "file name only" button's click (tags 20 to 29).
    QList<QLineEdit*> boxes{ui.文件名前缀编辑框};
    QList<QRadioButton*> radios{ui.仅文件名单选框};
    for (auto* box : ui.选择夹->findChildren<QLineEdit*>()) {
        // The tag is the form's dynamic "tag" property; a box without it reads 0 and is left out.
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

    // The three scope radios enable the matching numbering groups before asking for a preview.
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
    connect(extras_.regex, &QCheckBox::clicked, this, preview);
    connect(extras_.restartPerFolder, &QCheckBox::clicked, this, preview);
    connect(extras_.nameTitle, &QRadioButton::clicked, this, preview);
    connect(extras_.extTitle, &QRadioButton::clicked, this, preview);
    for (QLineEdit* box : {ui.查找内容编辑框, ui.替换为编辑框})
        connect(box, &QLineEdit::textChanged, this, [this] { MarkRegexError(); });
    for (QCheckBox* box : {ui.区分大小写选择框, extras_.regex})
        connect(box, &QCheckBox::toggled, this, [this] { MarkRegexError(); });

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
        // Turning 保持一致 on copies the name text at once; turning it off keeps the extension text as
        // it is.
        if (checked)
            SetTextRaisingChange(ui_.插入到扩展名的字符编辑框, ui_.插入到文件名的字符编辑框->text());
    });
    auto positionToggle = [this, preview](QRadioButton* radio, QLineEdit* box, bool enable) {
        connect(radio, &QRadioButton::clicked, this, [radio, box, enable, preview] {
            // Only a radio that ends up checked sets the shared position box: the position radios
            // enable it and the end radios disable it.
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

namespace {

QRadioButton* TitleRadio(const char* name, QGridLayout* grid, QWidget* parent)
{
    auto* radio = new QRadioButton(QString::fromUtf8("每词首字母大写"), parent);
    radio->setObjectName(QString::fromUtf8(name));
    // Row 2 held the grid's spacer; the radio takes it and the spacer moves down.
    if (QLayoutItem* spacer = grid->itemAtPosition(2, 0)) {
        grid->removeItem(spacer);
        grid->addItem(spacer, 3, 0);
    }
    grid->addWidget(radio, 2, 0, 1, 2);
    return radio;
}

}  // namespace

// The controls the form does not hold: the regular-expression switch, the count per folder,
// title case, and the button that adds the current tab's rule to the chain (hidden until the
// chain tab is added).
void RulePanel::AddExtras()
{
    auto& ui = ui_;
    // The regex switch goes in the replace tab's group; the case box is moved to column 2 so the
    // switch can take column 3 beside it.
    extras_.regex = new QCheckBox(QString::fromUtf8("正则表达式"), ui.删除分组框);
    extras_.regex->setObjectName(QStringLiteral("正则表达式选择框"));
    extras_.regex->setToolTip(QString::fromUtf8("查找内容是正则表达式（PCRE2）；替换为中可用 $0、$1…$99、${名称}，$$ 表示 $"));
    ui.layout_8->removeWidget(ui.区分大小写选择框);
    ui.layout_8->addWidget(ui.区分大小写选择框, 0, 2);
    ui.layout_8->addWidget(extras_.regex, 0, 3);

    // Two lines, so that the column beside the groups stays as narrow as the clear button.
    extras_.restartPerFolder = new QCheckBox(QString::fromUtf8("每个文件夹\n重新编号"), ui.常规文件处理页);
    extras_.restartPerFolder->setObjectName(QStringLiteral("每个文件夹重新编号选择框"));
    ui.layout_5->addWidget(extras_.restartPerFolder);

    // Title radios are added into each case group's grid at row 2, pushing that grid's spacer
    // down.
    extras_.nameTitle = TitleRadio("文件名每词首字母大写单选框", ui.layout_14, ui.分组框6);
    extras_.extTitle = TitleRadio("扩展名每词首字母大写单选框", ui.layout_15, ui.分组框7);

    addToChain_ = new QPushButton(QString::fromUtf8("添加到规则链"), ui.选择夹);
    addToChain_->setObjectName(QStringLiteral("添加到规则链按钮"));
    addToChain_->setToolTip(QString::fromUtf8("把当前选项卡的规则连同选项作为一步加到“组合规则”的规则链末尾"));
    addToChain_->setMinimumWidth(addToChain_->sizeHint().width());
    // Kept in the tab bar's corner, visible from every tab, once AddChainPage shows it.
    ui.选择夹->setCornerWidget(addToChain_, Qt::TopRightCorner);
    addToChain_->setVisible(false);
}

// A regular expression that does not compile turns the box at fault red, with PCRE2's
// message and offset in its tool tip.
void RulePanel::MarkRegexError()
{
    // Always the replace tab's rule, whichever tab is current.
    const Rule rule = ReadRuleOfTab(RuleTab::Replace);
    const auto error = RuleError(rule);
    for (QLineEdit* box : {ui_.查找内容编辑框, ui_.替换为编辑框}) {
        // inReplacement picks the box at fault, the replacement box when true and the find box
        // when false; with no error both lose their mark and tool tip.
        const bool atFault = error && (box == ui_.替换为编辑框) == error->inReplacement;
        box->setProperty("regexError", atFault);
        box->setStyleSheet(atFault ? QStringLiteral("QLineEdit { background: #ffc8c8; color: #a00000; }") : QString());
        box->setToolTip(atFault ? Utf8ToQt(error->Text()) : QString());
    }
}

void RulePanel::ShowRule(const Rule& rule)
{
    const RuleKindInfo& kind = KindOf(rule);
    const RuleTab tab = TabOfRule(rule);
    // Silences every change the controls raise while the rule is shown, so one ruleChanged goes
    // out at the end.
    quiet_ = true;
    if (kind.chainOnly) {
        if (chain_)
            chain_->ShowRule(rule);
    } else if (RulePage* page = PageOfKind(rule)) {
        page->ShowRule(rule);
    } else {
        ShowOnForm(rule);
    }
    // Switching tab still updates lastRuleTab_ through its own handler; only Changed is silenced.
    const int page = PageOfRuleTab(*ui_.选择夹, tab);
    if (page >= 0)
        ui_.选择夹->setCurrentIndex(page);
    quiet_ = false;
    // Run again once every control holds the shown rule, so the mark reflects the final texts and
    // switches together.
    MarkRegexError();
    Changed();
}

namespace {

void SetText(QLineEdit* box, const std::string& text)
{
    SetTextRaisingChange(box, Utf8ToQt(text));
}

void SetNumber(QLineEdit* box, std::int32_t number)
{
    SetTextRaisingChange(box, QString::number(number));
}

void CheckCaseMode(CaseMode mode, std::initializer_list<QRadioButton*> radios)
{
    // Upper, lower, first upper, first lower, title: the order of CaseMode.
    const auto index = static_cast<std::size_t>(mode);
    // ReadCaseMode returns five modes and each call passes five radios in CaseMode order, so each
    // of those modes finds its radio.
    if (index < radios.size())
        radios.begin()[index]->setChecked(true);
}

// Checks the radio of `mode` among the two of an insertion part; neither for None.
void CheckInsertMode(InsertMode mode, QRadioButton* position, QRadioButton* end, QLineEdit* box)
{
    for (QRadioButton* radio : {position, end}) {
        // An auto-exclusive radio that is checked cannot be turned off by setChecked(false), so
        // exclusivity is lifted while setting; that lets None leave both radios off.
        radio->setAutoExclusive(false);
        radio->setChecked((radio == position && mode == InsertMode::Position) || (radio == end && mode == InsertMode::End));
        radio->setAutoExclusive(true);
    }
    // The position box is enabled for Position and for None, and disabled only for End.
    box->setEnabled(mode != InsertMode::End);
}

}  // namespace

// Sets the controls of the rule's tab on the form to its options, as the readers read them.
void RulePanel::ShowOnForm(const Rule& rule)
{
    auto& ui = ui_;
    if (const auto* o = std::get_if<NumberingOptions>(&rule)) {
        QRadioButton* scope = o->rebuildName && o->rebuildExtension ? ui.常规全部单选框
                              : o->rebuildExtension                ? ui.常规扩展名单选框
                                                                   : ui.常规文件名单选框;
        // click() rather than setChecked emits clicked, so the scope handler in Connect also
        // switches the groups on and off.
        scope->click();
        SetNumber(ui.起始量编辑框, o->start);
        SetNumber(ui.增量编辑框, o->increment);
        SetText(ui.文件名前缀编辑框, o->namePrefix);
        SetText(ui.文件名编辑框, o->mainName);
        SetText(ui.文件名后缀编辑框, o->nameSuffix);
        SetNumber(ui.文件名位数调节编辑框, o->nameDigits);
        SetText(ui.扩展名前缀编辑框, o->extPrefix);
        SetText(ui.新扩展名编辑框, o->newExtension);
        SetText(ui.扩展名后缀编辑框, o->extSuffix);
        // An extDigitsEmpty rule leaves the box empty, matching what ReadNumbering reads back.
        SetTextRaisingChange(ui.扩展名位数调节编辑框, o->extDigitsEmpty ? QString() : QString::number(o->extDigits));
        // setChecked emits no clicked signal here; ShowRule's closing Changed covers it.
        extras_.restartPerFolder->setChecked(o->restartPerFolder);
    } else if (const auto* o = std::get_if<ReplaceOptions>(&rule)) {
        SetText(ui.查找内容编辑框, o->find);
        SetText(ui.替换为编辑框, o->replacement);
        ui.区分大小写选择框->setChecked(o->caseSensitive);
        extras_.regex->setChecked(o->regex);
        (o->searchNames && o->searchExtensions ? ui.替换删除全部单选框
         : o->searchExtensions                 ? ui.仅扩展名单选框
                                               : ui.仅文件名单选框)
            ->setChecked(true);
    } else if (const auto* o = std::get_if<InsertOptions>(&rule)) {
        // Different texts cannot be kept consistent: the extension box is freed.
        if (ui.保持一致选择框->isChecked() && o->nameText != o->extText)
            ui.保持一致选择框->click();
        // With 保持一致 still on, the name text is copied into the extension box, which the next line
        // sets to the same text.
        SetText(ui.插入到文件名的字符编辑框, o->nameText);
        SetText(ui.插入到扩展名的字符编辑框, o->extText);
        CheckInsertMode(o->nameMode, ui.插入文件名位置单选框, ui.插入文件名尾单选框, ui.插入文件名位置编辑框);
        CheckInsertMode(o->extMode, ui.插入扩展名位置单选框, ui.插入扩展名尾单选框, ui.插入扩展名位置编辑框);
        // Positions are set after the modes, so a box disabled for End still receives its number.
        SetNumber(ui.插入文件名位置编辑框, o->namePosition);
        SetNumber(ui.插入扩展名位置编辑框, o->extPosition);
    } else if (const auto* o = std::get_if<CaseOptions>(&rule)) {
        CheckCaseMode(o->nameMode, {ui.文件名全部大写单选框, ui.文件名全部小写单选框, ui.文件名首字母大写单选框,
                                    ui.文件名首字母小写单选框, extras_.nameTitle});
        CheckCaseMode(o->extMode, {ui.扩展名全部大写单选框, ui.扩展名全部小写单选框, ui.扩展名首字母大写单选框,
                                   ui.扩展名首字母小写单选框, extras_.extTitle});
    } else if (const auto* o = std::get_if<TagNamingOptions>(&rule)) {
        // The code page is not part of what this tab shows; it stays with the settings.
        SetText(ui.MP3命名规则编辑框, o->pattern);
        (o->preferV1 ? ui.V1优先单选框 : ui.V2优先单选框)->setChecked(true);
    }
}

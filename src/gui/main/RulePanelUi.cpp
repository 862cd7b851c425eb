/*
 * Reads the five form tabs' controls into a Rule, applies that rule to file rows for a preview,
 * and wires the form's controls so that their edits, scope clicks and tab switches call
 * RuleChanged. ReadRuleOfTab finds the tab's reader in kTabReaders, and CurrentRule reads
 * whichever tab the tab widget shows. RuleChanged either runs a preview, when settings.autoPreview
 * is 1, or empties the shown new names and conflict marks. RunPreview applies the rule to the
 * first n rows, marks conflicts, then refreshes those rows and tells the window. ConnectRulePanel
 * also sets the numbering tab's starting grey state, so it belongs right after the form is built.
 */
#include "main/RulePanelUi.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>

#include "session/AppState.h"
#include "main/FileListModelUi.h"
#include "main/ListViewUi.h"
#include "main/MainWindow.h"
#include "widgets/TextUi.h"
#include "session/Session.h"
#include "rename/RenameBatch.h"
#include "rules/Rule.h"
#include "main/TagTabUi.h"
#include "text/Numbers.h"
#include "widgets/CodePageComboUi.h"
#include "ui_MainWindow.h"

namespace {

// The rule options hold UTF-8 bytes, so every text box is read through this.
std::string Bytes(const QLineEdit* box)
{
    return QtToUtf8(box->text());
}

// The box's bytes parsed by ParseDecimal; every numeric field of the tabs is read this way.
std::int32_t Number(const QLineEdit* box)
{
    return ParseDecimal(Bytes(box));
}

Rule ReadNumbering(MainWindow& window)
{
    auto& ui = window.ui();
    NumberingOptions o;
    // The 全部 button sets both rebuild flags: 文件名 gives name true and extension false, 扩展名 the
    // reverse, 全部 both true.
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
    // Recorded apart from extDigits, because the parsed number alone cannot tell an empty box from
    // one holding a number.
    o.extDigitsEmpty = ui.扩展名位数调节编辑框->text().isEmpty();
    o.extDigits = Number(ui.扩展名位数调节编辑框);
    return o;
}

Rule ReadReplace(MainWindow& window)
{
    auto& ui = window.ui();
    ReplaceOptions o;
    o.find = Bytes(ui.查找内容编辑框);
    o.replacement = Bytes(ui.替换为编辑框);
    o.caseSensitive = ui.区分大小写选择框->isChecked();
    // Same scheme as the numbering scope: the 全部 button turns on both the name and the extension
    // search.
    o.searchNames = ui.仅文件名单选框->isChecked() || ui.替换删除全部单选框->isChecked();
    o.searchExtensions = ui.仅扩展名单选框->isChecked() || ui.替换删除全部单选框->isChecked();
    return o;
}

// Position is tested first, so it wins if both are checked; with neither checked the mode is None.
InsertMode Mode(const QRadioButton* position, const QRadioButton* end)
{
    if (position->isChecked())
        return InsertMode::Position;
    if (end->isChecked())
        return InsertMode::End;
    return InsertMode::None;
}

Rule ReadInsert(MainWindow& window)
{
    auto& ui = window.ui();
    InsertOptions o;
    o.nameText = Bytes(ui.插入到文件名的字符编辑框);
    o.nameMode = Mode(ui.插入文件名位置单选框, ui.插入文件名尾单选框);
    o.namePosition = Number(ui.插入文件名位置编辑框);
    o.extText = Bytes(ui.插入到扩展名的字符编辑框);
    o.extMode = Mode(ui.插入扩展名位置单选框, ui.插入扩展名尾单选框);
    o.extPosition = Number(ui.插入扩展名位置编辑框);
    return o;
}

// Only three radios are read; when none of them is checked the mode falls back to FirstLower.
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

Rule ReadCase(MainWindow& window)
{
    auto& ui = window.ui();
    CaseOptions o;
    o.nameMode = ReadCaseMode(ui.文件名全部大写单选框, ui.文件名全部小写单选框, ui.文件名首字母大写单选框);
    o.extMode = ReadCaseMode(ui.扩展名全部大写单选框, ui.扩展名全部小写单选框, ui.扩展名首字母大写单选框);
    return o;
}

Rule ReadTagNaming(MainWindow& window)
{
    auto& ui = window.ui();
    TagNamingOptions o;
    o.pattern = Bytes(ui.MP3命名规则编辑框);
    o.preferV1 = ui.V1优先单选框->isChecked();
    // The code page comes from the application settings, not from a control on the tab.
    o.codePage = window.state().settings.tagCodePage;
    return o;
}

// Each tab and the reader that builds its rule from the tab's controls.
struct TabReader {
    RuleTab tab;
    Rule (*read)(MainWindow&);
};
// ReadRuleOfTab scans this table in order; a RuleTab missing from it reads as a default Rule.
constexpr TabReader kTabReaders[] = {
    {RuleTab::Numbering, ReadNumbering}, {RuleTab::Replace, ReadReplace}, {RuleTab::Insert, ReadInsert},
    {RuleTab::Case, ReadCase},           {RuleTab::Tags, ReadTagNaming},
};

// On: caption and labels black, boxes enabled. Off: grey (red, green, blue 128), disabled.
void SetGroupOn(QGroupBox* group, std::initializer_list<QLabel*> labels,
                std::initializer_list<QLineEdit*> boxes, bool on)
{
    // One colour serves the group caption and every label, while the edit boxes are enabled or
    // disabled instead of repainted.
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

// Empties the nine boxes of the numbering tab with a single preview at the end: the
// preview switch is off while the boxes change, so their own events preview nothing.
void ClearNumberingBoxes(MainWindow& window)
{
    auto& ui = window.ui();
    auto& settings = window.state().settings;
    const auto remembered = settings.autoPreview;
    // With the switch at 0, each box's textChanged reaches RuleChanged's clearing branch rather
    // than a preview, so nine edits cost no previews.
    settings.autoPreview = 0;
    for (QLineEdit* box : std::initializer_list<QLineEdit*>{ui.文件名前缀编辑框, ui.文件名编辑框, ui.文件名位数调节编辑框,
                           ui.文件名后缀编辑框, ui.扩展名前缀编辑框, ui.新扩展名编辑框,
                           ui.扩展名位数调节编辑框, ui.扩展名后缀编辑框, ui.起始量编辑框})
        SetTextRaisingChange(box, QString());
    settings.autoPreview = remembered;
    // The switch is restored first, so this single call previews if auto preview was on.
    RuleChanged(window);
}

// Applies rule to rows 0..n-1 with the window's tag cache; the code page selector shows
// how much legacy tag text the rule could not decode.
void ApplyWindowRule(MainWindow& window, const Rule& rule, int n)
{
    RuleContext context;
    // Limits the rule to the first n rows; the caller picks n.
    context.rows = n;
    context.tagCache = &TagNamingCache(window);
    ApplyRule(rule, window.state().files, context);
    // The selector is only updated when the rule actually read tags, so other rules leave its
    // display unchanged.
    if (context.tagsRead)
        ShowUndecodable(window.ui().标签编码组合框, context.undecodableBytes);
}

}  // namespace

Rule ReadRuleOfTab(MainWindow& window, RuleTab tab)
{
    for (const TabReader& reader : kTabReaders)
        if (reader.tab == tab)
            return reader.read(window);
    return Rule{};  // every tab has its reader; a page without one reads as the first tab's rule
}

Rule CurrentRule(MainWindow& window)
{
    // CurrentRuleTab maps the tab widget's current page to a RuleTab, so switching tabs switches
    // the rule.
    return ReadRuleOfTab(window, CurrentRuleTab(*window.ui().选择夹));
}

void ComputeNewNames(MainWindow& window, int n)
{
    ApplyWindowRule(window, CurrentRule(window), n);
}

void RunPreview(MainWindow& window, bool allRows)
{
    const auto& settings = window.state().settings;
    // Without auto preview nothing is computed; RuleChanged clears the new names in that case
    // instead.
    if (settings.autoPreview != 1)
        return;
    const int count = window.state().files.count();
    const Rule rule = CurrentRule(window);
    int n = count;
    // Example: 500 files, previewCount 100, previewAll 0, a rule without namesEveryRow gives n =
    // 100; previewCount 800 clamps to 500. allRows, previewAll 1 or namesEveryRow keep n = 500.
    if (!allRows && settings.previewAll != 1 && !KindOf(rule).namesEveryRow)
        n = std::clamp(settings.previewCount, 0, count);
    // An empty file list stops here, before any rule is applied or rows are refreshed.
    if (count == 0)
        return;
    ApplyWindowRule(window, rule, n);
    MarkConflicts(window, n);
    RefreshRows(window, RefreshFlags::NewNames, 0, n - 1);
    window.NotifyPreviewRan();
}

void MarkConflicts(MainWindow& window, int n)
{
    // The last argument passes whether renames run in order; the result is the last row marked,
    // which may lie past the previewed rows.
    const int lastMarked = MarkPreviewConflicts(window.state(), n, window.state().settings.orderedRename == 1);
    // RefreshRows below repaints only rows 0..n-1, so marks at n..lastMarked need their own
    // repaint.
    if (lastMarked >= n)
        window.model().CellsChanged(n, lastMarked, FileListModel::NewName);
}

void RuleChanged(MainWindow& window)
{
    if (window.state().settings.autoPreview == 1) {
        RunPreview(window, false);
        return;
    }
    auto& files = window.state().files;
    int first = -1, last = -1;
    // Rows with an empty shown name and no conflict are skipped; first and last span the changed
    // rows so one CellsChanged covers them all.
    for (int r = 0; r < files.count(); ++r) {
        const auto i = static_cast<std::size_t>(r);
        if (files.ShownNewName(r).empty() && !files.conflicts[i])
            continue;
        files.SetShownNew(r, false);
        files.conflicts.Set(i, {});
        if (first < 0)
            first = r;
        last = r;
    }
    if (first >= 0)
        window.model().CellsChanged(first, last, FileListModel::NewName);
}

void RowsRemoved(MainWindow& window)
{
    // With no rows left there is nothing to preview or clear.
    if (window.state().files.count() > 0)
        RuleChanged(window);
}

void ConnectRulePanel(MainWindow& window)
{
    auto& ui = window.ui();
    auto* w = &window;
    // Every connection below ends in this one call, so all controls share RuleChanged's choice
    // between preview and clearing.
    auto preview = [w] { RuleChanged(*w); };

    // Creation-time state: the extension group is off to match the checked scope.
    SetExtensionGroupOn(ui, false);
    {
        // The new-extension box shows its text in red.
        QPalette p = ui.新扩展名编辑框->palette();
        p.setColor(QPalette::Text, QColor(255, 0, 0));
        ui.新扩展名编辑框->setPalette(p);
    }

    // A tab switch changes which reader CurrentRule uses, so it counts as a rule change.
    QObject::connect(ui.选择夹, &QTabWidget::currentChanged, w, preview);

    // Edit boxes that share the prefix box's content-changed handling (tags 1 to 11),
    // and radio buttons that share the "file name only" button's click (tags 20 to 29).
    QList<QLineEdit*> boxes{ui.文件名前缀编辑框};
    QList<QRadioButton*> radios{ui.仅文件名单选框};
    for (auto* box : ui.选择夹->findChildren<QLineEdit*>()) {
        // An absent property converts to 0, so untagged boxes fall outside 1 to 11 and are not
        // connected.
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
        QObject::connect(box, &QLineEdit::textChanged, w, preview);
    for (auto* radio : radios)
        QObject::connect(radio, &QRadioButton::clicked, w, preview);

    // Each scope button sets the groups' enable and grey state before previewing, so the state
    // matches the rule being read.
    QObject::connect(ui.常规文件名单选框, &QRadioButton::clicked, w, [w, preview] {
        SetNameGroupOn(w->ui(), true);
        SetExtensionGroupOn(w->ui(), false);
        preview();
    });
    QObject::connect(ui.常规扩展名单选框, &QRadioButton::clicked, w, [w, preview] {
        SetNameGroupOn(w->ui(), false);
        SetExtensionGroupOn(w->ui(), true);
        preview();
    });
    QObject::connect(ui.常规全部单选框, &QRadioButton::clicked, w, [w, preview] {
        SetNameGroupOn(w->ui(), true);
        SetExtensionGroupOn(w->ui(), true);
        preview();
    });
    QObject::connect(ui.常规清空按钮, &QPushButton::clicked, w, [w] { ClearNumberingBoxes(*w); });
    QObject::connect(ui.区分大小写选择框, &QCheckBox::clicked, w, preview);

    // Insertion tab: the extension text follows the name text while "保持一致" is on.
    QObject::connect(ui.插入到文件名的字符编辑框, &QLineEdit::textChanged, w, [w, preview](const QString& text) {
        auto& u = w->ui();
        // Copied through SetTextRaisingChange, so the extension box's own textChanged handler runs
        // as well.
        if (u.保持一致选择框->isChecked())
            SetTextRaisingChange(u.插入到扩展名的字符编辑框, text);
        preview();
    });
    QObject::connect(ui.插入到扩展名的字符编辑框, &QLineEdit::textChanged, w, preview);
    // Checking greys the label, locks the box and copies the name text into it; unchecking only
    // unlocks it and keeps whatever text it holds.
    QObject::connect(ui.保持一致选择框, &QCheckBox::clicked, w, [w](bool checked) {
        auto& u = w->ui();
        SetLabelGrey(u.插入扩展名标签, checked);
        u.插入到扩展名的字符编辑框->setEnabled(!checked);
        if (checked)
            SetTextRaisingChange(u.插入到扩展名的字符编辑框, u.插入到文件名的字符编辑框->text());
    });
    // Binds one radio to a position box: a click that leaves the radio checked enables or disables
    // the box, then previews.
    auto positionToggle = [w, preview](QRadioButton* radio, QLineEdit* box, bool enable) {
        QObject::connect(radio, &QRadioButton::clicked, w, [radio, box, enable, preview] {
            if (radio->isChecked())
                box->setEnabled(enable);
            preview();
        });
    };
    // Each pair of radios shares one position box: the position radio enables it and the end radio
    // disables it.
    positionToggle(ui.插入文件名位置单选框, ui.插入文件名位置编辑框, true);
    positionToggle(ui.插入文件名尾单选框, ui.插入文件名位置编辑框, false);
    positionToggle(ui.插入扩展名位置单选框, ui.插入扩展名位置编辑框, true);
    positionToggle(ui.插入扩展名尾单选框, ui.插入扩展名位置编辑框, false);
    QObject::connect(ui.插入文件名位置编辑框, &QLineEdit::textChanged, w, preview);
    QObject::connect(ui.插入扩展名位置编辑框, &QLineEdit::textChanged, w, preview);
}

/*
 * Builds the Chinese conversion tab. A radio-button group picks one of four tools, each with its
 * own controls on its own grid row, and a scope group and a red status line are shared by all
 * tools. Every control change passes through Changed, which refreshes which controls are enabled
 * and what the status line says, then emits ruleChanged. ShowRule sets showing_ so that its many
 * control updates end in a single Changed. ReadRule turns the checked tool and its controls into
 * that tool's alternative of Rule. Combo indices are cast directly to and from enums, so the item
 * order must follow the enum order.
 */
#include "main/ChinesePage.h"

#include <algorithm>
#include <iterator>
#include <optional>

#include <QButtonGroup>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QRadioButton>

#include "widgets/CodePageComboUi.h"
#include "widgets/TextUi.h"

namespace {

QString Text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// Sets the object name and returns the same widget, so a widget can be created, named and stored
// in one expression.
template <typename W>
W* Named(W* widget, const char* name)
{
    widget->setObjectName(Text(name));
    return widget;
}

// The separator box's items: what it shows and the separator it stands for.
struct SeparatorItem {
    const char* caption;
    const char* separator;
};
// The separator combo's index selects an entry of this table. ShowRule searches the table by
// string, and a separator it does not find shows as entry 0, the space.
constexpr SeparatorItem kSeparators[] = {{"空格", " "}, {"无", ""}, {"_", "_"}, {"-", "-"}};

// These caption lists must follow the order of PinyinTones, PinyinCapitals and WidthDirection.
// ReadRule casts a combo index to the enum, and ShowRule casts the enum back to an index.
constexpr const char* kToneCaptions[] = {"带声调（zhōu jié lún）", "不带声调（zhou jie lun）", "首字母（zjl）"};
constexpr const char* kCapitalCaptions[] = {"不变", "每个音节首字母大写", "每个词首字母大写"};
constexpr const char* kWidthCaptions[] = {"全角→半角", "半角→全角"};

}  // namespace

ChinesePage::ChinesePage(QWidget* parent) : RulePage(RuleTab::Chinese, parent)
{
    setObjectName(Text("中文转换页"));
    // A row for each tool, then the scope and the line that says why a tool cannot run.
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(6, 2, 6, 0);
    grid->setVerticalSpacing(0);
    tools_ = new QButtonGroup(this);
    const char* toolNames[] = {"简繁转换单选框", "拼音单选框", "全角半角单选框", "文件名编码单选框"};
    const char* toolCaptions[] = {"简繁转换", "汉字转拼音", "全角/半角", "文件名编码修复"};
    // Each button's id is i, which equals its Tool value. CurrentTool relies on this when it casts
    // checkedId to Tool.
    for (int i = 0; i < 4; ++i) {
        toolButtons_[i] = Named(new QRadioButton(Text(toolCaptions[i]), this), toolNames[i]);
        tools_->addButton(toolButtons_[i], i);
    }
    toolButtons_[Script]->setChecked(true);

    script_ = Named(new QComboBox(this), "简繁转换组合框");
    for (ChineseConversion c : kChineseConversions)
        script_->addItem(Utf8ToQt(ChineseConversionCaption(c)));

    pinyin_ = Named(new QComboBox(this), "拼音组合框");
    for (const char* caption : kToneCaptions)
        pinyin_->addItem(Text(caption));
    // The pinyin box starts on toneless syllables rather than on its first item.
    pinyin_->setCurrentIndex(static_cast<int>(PinyinTones::Plain));
    separator_ = Named(new QComboBox(this), "拼音分隔符组合框");
    for (const SeparatorItem& item : kSeparators)
        separator_->addItem(Text(item.caption));
    separator_->setToolTip(Text("音节之间的分隔符"));
    capitals_ = Named(new QComboBox(this), "拼音大小写组合框");
    for (const char* caption : kCapitalCaptions)
        capitals_->addItem(Text(caption));

    width_ = Named(new QComboBox(this), "全角半角组合框");
    for (const char* caption : kWidthCaptions)
        width_->addItem(Text(caption));
    spaces_ = Named(new QCheckBox(Text("转换空格"), this), "全角空格选择框");
    spaces_->setChecked(true);
    spaces_->setToolTip(Text("全角空格（U+3000）与半角空格互换"));
    punctuation_ = Named(new QCheckBox(Text("中文标点"), this), "中文标点选择框");
    punctuation_->setToolTip(Text("中文标点转为英文标点：，。：；？、（）“”‘’【】《》 转为 ,.:;?,()\"\"''[]<>；"
                                  "注意 :?\"<> 在 Windows 文件名中不允许"));

    codePage_ = Named(new QComboBox(this), "文件名编码组合框");
    FillCodePageCombo(codePage_);
    codePage_->setToolTip(Text("文件名的字节不是 UTF-8 时按此编码解读；已是 UTF-8 的文件名不变"));

    auto row = [](std::initializer_list<QWidget*> widgets) {
        auto* line = new QHBoxLayout;
        line->setSpacing(4);
        for (QWidget* w : widgets)
            line->addWidget(w);
        line->addStretch(1);
        return line;
    };
    // One tool a row: the page is then no wider than the other tabs, so the window's least
    // width does not grow with it.
    grid->addWidget(toolButtons_[Script], 0, 0);
    grid->addLayout(row({script_}), 0, 1);
    grid->addWidget(toolButtons_[Pinyin], 1, 0);
    grid->addLayout(row({pinyin_, separator_, capitals_}), 1, 1);
    grid->addWidget(toolButtons_[Width], 2, 0);
    grid->addLayout(row({width_, spaces_, punctuation_}), 2, 1);
    grid->addWidget(toolButtons_[NameCodePage], 3, 0);
    grid->addLayout(row({codePage_}), 3, 1);

    auto* scopeLabel = Named(new QLabel(Text("范围："), this), "中文转换范围标签");
    scopeName_ = Named(new QRadioButton(Text("仅文件名"), this), "中文文件名单选框");
    scopeExt_ = Named(new QRadioButton(Text("仅扩展名"), this), "中文扩展名单选框");
    scopeAll_ = Named(new QRadioButton(Text("全部"), this), "中文全部单选框");
    auto* scopes = new QButtonGroup(this);  // apart from the tools' group
    for (QRadioButton* button : {scopeName_, scopeExt_, scopeAll_})
        scopes->addButton(button);
    scopeName_->setChecked(true);

    status_ = Named(new QLabel(this), "中文转换状态标签");
    status_->setWordWrap(true);
    // Only the label's text colour is changed, to a dark red, so that the reasons a tool cannot
    // run stand out.
    QPalette red = status_->palette();
    red.setColor(QPalette::WindowText, QColor(192, 0, 0));
    status_->setPalette(red);
    auto* last = row({scopeLabel, scopeName_, scopeExt_, scopeAll_, status_});
    grid->addLayout(last, 4, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    // The empty row 5 takes up any extra height, which keeps the tool rows packed at the top.
    grid->setRowStretch(5, 1);

    // clicked and idClicked are not emitted when ShowRule calls setChecked, so ShowRule calls
    // Changed itself at its end.
    connect(tools_, &QButtonGroup::idClicked, this, [this] { Changed(); });
    for (QComboBox* box : {script_, pinyin_, separator_, capitals_, width_, codePage_})
        connect(box, &QComboBox::currentIndexChanged, this, [this] { Changed(); });
    for (QCheckBox* box : {spaces_, punctuation_})
        connect(box, &QCheckBox::toggled, this, [this] { Changed(); });
    for (QRadioButton* button : {scopeName_, scopeExt_, scopeAll_})
        connect(button, &QRadioButton::clicked, this, [this] { Changed(); });
    // Sets the enabled states and the status line for the initial tool before any signal has
    // fired.
    Refresh();
}

ChinesePage::Tool ChinesePage::CurrentTool() const
{
    const int id = tools_->checkedId();
    // checkedId is -1 when no button is checked, and that case counts as the Script tool.
    return id < 0 ? Script : static_cast<Tool>(id);
}

void ChinesePage::ReadScope(bool& name, bool& ext) const
{
    // Choosing 全部 sets both flags. For example, scopeAll_ checked gives name=true and ext=true.
    name = scopeName_->isChecked() || scopeAll_->isChecked();
    ext = scopeExt_->isChecked() || scopeAll_->isChecked();
}

void ChinesePage::ShowScope(bool name, bool ext)
{
    (name && ext ? scopeAll_ : ext ? scopeExt_ : scopeName_)->setChecked(true);
}

Rule ChinesePage::ReadRule() const
{
    switch (CurrentTool()) {
    case Script: {
        ChineseScriptOptions o;
        // std::max turns the -1 of a combo with no selection into 0, so the table is never indexed
        // at -1.
        o.conversion = kChineseConversions[std::max(0, script_->currentIndex())];
        ReadScope(o.changeName, o.changeExtension);
        return o;
    }
    case Pinyin: {
        PinyinOptions o;
        o.style.tones = static_cast<PinyinTones>(std::max(0, pinyin_->currentIndex()));
        o.style.separator = kSeparators[std::max(0, separator_->currentIndex())].separator;
        o.style.capitals = static_cast<PinyinCapitals>(std::max(0, capitals_->currentIndex()));
        ReadScope(o.changeName, o.changeExtension);
        return o;
    }
    case Width: {
        WidthOptions o;
        o.style.direction = static_cast<WidthDirection>(std::max(0, width_->currentIndex()));
        o.style.spaces = spaces_->isChecked();
        // Punctuation is converted only in the to-half direction. A checked box is ignored when
        // the direction is to full width, which matches the box being disabled in Refresh.
        o.style.cjkPunctuation = o.style.direction == WidthDirection::ToHalf && punctuation_->isChecked();
        ReadScope(o.changeName, o.changeExtension);
        return o;
    }
    case NameCodePage:
        // The code-page repair has no scope; it takes only the selected code page.
        return NameCodePageOptions{SelectedCodePage(codePage_)};
    }
    // Reached only if the tool value falls outside the enum; the default script options are
    // returned.
    return ChineseScriptOptions{};
}

void ChinesePage::ShowRule(const Rule& rule)
{
    // While showing_ is set, the signals fired by the setters below return early in Changed.
    showing_ = true;
    if (const auto* o = std::get_if<ChineseScriptOptions>(&rule)) {
        toolButtons_[Script]->setChecked(true);
        script_->setCurrentIndex(static_cast<int>(o->conversion));
        ShowScope(o->changeName, o->changeExtension);
    } else if (const auto* o = std::get_if<PinyinOptions>(&rule)) {
        toolButtons_[Pinyin]->setChecked(true);
        pinyin_->setCurrentIndex(static_cast<int>(o->style.tones));
        capitals_->setCurrentIndex(static_cast<int>(o->style.capitals));
        int separator = 0;
        // The loop keeps the last match. The table's separators are all different, so at most one
        // entry can match.
        for (int i = 0; i < static_cast<int>(std::size(kSeparators)); ++i)
            if (o->style.separator == kSeparators[i].separator)
                separator = i;
        separator_->setCurrentIndex(separator);
        ShowScope(o->changeName, o->changeExtension);
    } else if (const auto* o = std::get_if<WidthOptions>(&rule)) {
        toolButtons_[Width]->setChecked(true);
        width_->setCurrentIndex(static_cast<int>(o->style.direction));
        spaces_->setChecked(o->style.spaces);
        punctuation_->setChecked(o->style.cjkPunctuation);
        ShowScope(o->changeName, o->changeExtension);
    } else if (const auto* o = std::get_if<NameCodePageOptions>(&rule)) {
        toolButtons_[NameCodePage]->setChecked(true);
        SelectCodePageQuietly(codePage_, o->page);
    } else {
        // A rule of another kind leaves the page untouched and emits nothing.
        showing_ = false;
        return;
    }
    showing_ = false;
    // One refresh and one ruleChanged follow, after all the controls hold the new rule.
    Changed();
}

void ChinesePage::Refresh()
{
    const Tool tool = CurrentTool();
    script_->setEnabled(tool == Script);
    for (QWidget* w : std::initializer_list<QWidget*>{pinyin_, separator_, capitals_})
        w->setEnabled(tool == Pinyin);
    width_->setEnabled(tool == Width);
    spaces_->setEnabled(tool == Width);
    // The punctuation box is enabled only for the to-half direction, the same test ReadRule
    // applies.
    punctuation_->setEnabled(tool == Width && width_->currentIndex() == static_cast<int>(WidthDirection::ToHalf));
    codePage_->setEnabled(tool == NameCodePage);
    for (QRadioButton* button : {scopeName_, scopeExt_, scopeAll_})
        button->setEnabled(tool != NameCodePage);  // the repair reads the whole name's bytes

    // Only the Script and Pinyin tools can report a problem. For any other tool, or when no
    // problem is returned, the line is cleared and hidden.
    std::optional<std::string> problem;
    if (tool == Script)
        problem = ChineseConversionProblem(kChineseConversions[std::max(0, script_->currentIndex())]);
    else if (tool == Pinyin)
        problem = PinyinProblem();
    status_->setText(problem ? Utf8ToQt(*problem) : QString());
    status_->setVisible(problem.has_value());
}

void ChinesePage::Changed()
{
    // Returns early while ShowRule is setting the controls.
    if (showing_)
        return;
    Refresh();
    Q_EMIT ruleChanged();
}

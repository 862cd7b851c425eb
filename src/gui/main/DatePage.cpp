/*
 * Builds the date naming tab. It has a pattern edit with a read-only echo filled from
 * DatePatternEcho, token buttons that insert at the pattern's cursor, and a scheme combo that
 * works as a one-shot menu of ready-made patterns. It also has a date source combo and a
 * clock-correction edit. Any edit to the pattern, source or correction emits ruleChanged, and
 * ReadRule reads all three controls again each time. ShowRule fills the controls with their
 * signals blocked and then announces one change.
 */
#include "main/DatePage.h"

#include <QColor>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QSignalBlocker>
#include <iterator>

#include "rules/DateRule.h"
#include "widgets/LineEditUi.h"
#include "widgets/TextUi.h"

namespace {

// The token buttons, in the order the pattern usually uses them.
struct TokenButton {
    const char* name;     // the control's name
    const char* caption;  // what it stands for
    const char* token;
};
// The entries appear as buttons from left to right in this order.
constexpr TokenButton kTokenButtons[] = {
    {"年超级按钮", "年", "#Y"},         {"月超级按钮", "月", "#M"},       {"日超级按钮", "日", "#D"},
    {"时超级按钮", "时", "#h"},         {"分超级按钮", "分", "#m"},       {"秒超级按钮", "秒", "#s"},
    {"原文件名超级按钮", "原文件名", "#n"}, {"相机型号超级按钮", "相机型号", "#c"},
};

struct Scheme {
    const char* caption;
    const char* pattern;
};
constexpr Scheme kSchemes[] = {
    {"年月日_时分秒", "#Y#M#D_#h#m#s"},
    {"年-月-日 时.分.秒", "#Y-#M-#D #h.#m.#s"},
    {"年-月-日_原文件名", "#Y-#M-#D_#n"},
    {"年月日_时分秒_相机型号", "#Y#M#D_#h#m#s_#c"},
};

// The source combo's items, by DateSource.
constexpr const char* kSources[] = {"拍摄时间", "文件修改时间", "拍摄时间，无则修改时间"};

QLabel* Label(const char* name, const char* text, QWidget* parent)
{
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setObjectName(QString::fromUtf8(name));
    return label;
}

}  // namespace

DatePage::DatePage(QWidget* parent) : RulePage(RuleTab::Date, parent)
{
    setObjectName(QStringLiteral("日期命名页"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(4, 2, 4, 2);
    grid->setHorizontalSpacing(3);
    grid->setVerticalSpacing(3);

    schemes_ = new QComboBox(this);
    schemes_->setObjectName(QStringLiteral("日期预定义方案组合框"));
    schemes_->setMinimumWidth(200);
    for (const Scheme& scheme : kSchemes)
        schemes_->addItem(QString::fromUtf8(scheme.caption));
    // Starting with no selection means choosing any scheme, including the first, changes the index
    // and fires the slot.
    schemes_->setCurrentIndex(-1);
    grid->addWidget(Label("日期方案标签", "预定义方案：", this), 0, 0);
    grid->addWidget(schemes_, 0, 1);

    auto* options = new QHBoxLayout;
    options->setContentsMargins(0, 0, 0, 0);
    options->setSpacing(3);
    source_ = new QComboBox(this);
    source_->setObjectName(QStringLiteral("日期来源组合框"));
    for (const char* source : kSources)
        source_->addItem(QString::fromUtf8(source));
    // The source box starts on the default source of DateNamingOptions.
    source_->setCurrentIndex(static_cast<int>(DateNamingOptions{}.source));
    shift_ = new QLineEdit(this);
    shift_->setObjectName(QStringLiteral("时间校正编辑框"));
    shift_->setPlaceholderText(QStringLiteral("±[天:]时:分"));
    shift_->setToolTip(QString::fromUtf8("相机时钟不准时的校正，命名前加到日期上：-1:30 早一个半小时，+2:3:00 晚两天三小时"));
    shift_->setMaximumWidth(90);
    options->addWidget(Label("日期来源标签", "日期来源", this));
    options->addWidget(source_);
    options->addWidget(Label("时间校正标签", "时间校正", this));
    options->addWidget(shift_);
    options->addStretch(1);
    grid->addLayout(options, 0, 2);

    pattern_ = new QLineEdit(this);
    pattern_->setObjectName(QStringLiteral("日期命名规则编辑框"));
    pattern_->setMinimumWidth(40);
    echo_ = new QLineEdit(this);
    echo_->setObjectName(QStringLiteral("日期参照编辑框"));
    echo_->setReadOnly(true);
    grid->addWidget(Label("日期命名规则标签", "命名规则：", this), 1, 0);
    grid->addWidget(pattern_, 1, 1);
    grid->addWidget(echo_, 1, 2);

    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("日期外形框"));
    frame->setFrameShape(QFrame::StyledPanel);
    auto* buttons = new QHBoxLayout(frame);
    buttons->setContentsMargins(1, 1, 1, 1);
    buttons->setSpacing(3);
    for (const TokenButton& b : kTokenButtons) {
        auto* button = new QPushButton(QString::fromUtf8(b.caption), frame);
        button->setObjectName(QString::fromUtf8(b.name));
        button->setToolTip(QString::fromUtf8(b.token) + QStringLiteral("-") + QString::fromUtf8(b.caption));
        button->setFocusPolicy(Qt::NoFocus);  // the token goes where the pattern's cursor is
        const QString token = QString::fromUtf8(b.token);
        connect(button, &QPushButton::clicked, this, [this, token] { pattern_->insert(token); });
        buttons->addWidget(button);
    }
    grid->addWidget(frame, 2, 0, 1, 3);
    grid->setRowStretch(3, 1);

    connect(pattern_, &QLineEdit::textChanged, this, &DatePage::PatternChanged);
    // The slot itself resets the combo to -1, which calls it again with index -1; the guard ends
    // that second call. Because the combo is cleared each time, the same scheme can be picked
    // twice in a row.
    connect(schemes_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index < 0 || index >= static_cast<int>(std::size(kSchemes)))
            return;
        SetTextRaisingChange(pattern_, QString::fromUtf8(kSchemes[index].pattern));
        schemes_->setCurrentIndex(-1);
        pattern_->setFocus();
    });
    connect(source_, &QComboBox::currentIndexChanged, this, &RulePage::ruleChanged);
    connect(shift_, &QLineEdit::textChanged, this, &DatePage::ShiftChanged);
}

void DatePage::PatternChanged(const QString& text)
{
    echo_->setText(Utf8ToQt(DatePatternEcho(QtToUtf8(text))));
    Q_EMIT ruleChanged();
}

void DatePage::ShiftChanged(const QString& text)
{
    ShowShiftValidity(text);
    Q_EMIT ruleChanged();
}

// A correction that does not read shows in red and counts as none until it reads.
void DatePage::ShowShiftValidity(const QString& text)
{
    // The text is trimmed before parsing, the same way ReadRule trims it, so the colour agrees
    // with the value that is used.
    const bool valid = ParseClockShift(QtToUtf8(text.trimmed())).has_value();
    QPalette palette = shift_->palette();
    // Black means the correction parses, red means it does not.
    palette.setColor(QPalette::Text, valid ? QColor(0, 0, 0) : QColor(255, 0, 0));
    shift_->setPalette(palette);
}

Rule DatePage::ReadRule() const
{
    DateNamingOptions o;
    o.pattern = QtToUtf8(pattern_->text());
    const int source = source_->currentIndex();
    // An index out of range, such as -1, keeps the default source.
    if (source >= 0 && source < static_cast<int>(std::size(kSources)))
        o.source = static_cast<DateSource>(source);
    // A correction that does not parse counts as 0 minutes.
    o.shiftMinutes = ParseClockShift(QtToUtf8(shift_->text().trimmed())).value_or(0);
    return o;
}

void DatePage::ShowRule(const Rule& rule)
{
    const auto* o = std::get_if<DateNamingOptions>(&rule);
    if (!o)
        return;
    {
        // The blockers stop each control from emitting ruleChanged, and stop PatternChanged or
        // ShiftChanged running in the middle of the update. They are released at the closing
        // brace.
        const QSignalBlocker quietSource(source_), quietShift(shift_), quietPattern(pattern_);
        source_->setCurrentIndex(static_cast<int>(o->source));
        // A zero correction is shown as an empty box rather than as text.
        shift_->setText(o->shiftMinutes == 0 ? QString() : Utf8ToQt(ClockShiftText(o->shiftMinutes)));
        pattern_->setText(Utf8ToQt(o->pattern));
    }
    // The correction's textChanged signal was blocked, so its colour is brought up to date here.
    ShowShiftValidity(shift_->text());
    PatternChanged(pattern_->text());  // announces the change once
}

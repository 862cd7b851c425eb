#include "main/TagTab.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "session/AppState.h"
#include "tags/TagPattern.h"
#include "widgets/CodePageComboUi.h"
#include "widgets/LineEditUi.h"
#include "widgets/TextUi.h"
#include "ui_MainWindow.h"

TagTab::TagTab(Ui::MainWindow& ui, AppState& state, QObject* parent)
    : QObject(parent), ui_(ui), state_(state)
{
    setObjectName(QStringLiteral("标签页"));
    // The form lists the first four schemes; the ones after them are added here.
    for (int i = ui.预定义方案组合框->count(); !PredefinedTagPattern(i).empty(); ++i)
        ui.预定义方案组合框->addItem(Utf8ToQt(TagPatternEcho(PredefinedTagPattern(i))));
    ui.预定义方案组合框->setCurrentIndex(-1);
    FillCodePageCombo(ui.标签编码组合框);
    SelectCodePageQuietly(ui.标签编码组合框, state_.settings.tagCodePage);
    // The code page of legacy tag text is a setting, kept in config.ini; a change
    // previews again (the cache reads the tags anew in the new code page).
    connect(ui.标签编码组合框, &QComboBox::currentIndexChanged, this, [this] {
        state_.settings.tagCodePage = SelectedCodePage(ui_.标签编码组合框);
        Q_EMIT codePageChanged();
    });

    connect(ui.MP3命名规则编辑框, &QLineEdit::textChanged, this,
            [this](const QString& text) { PatternChanged(text); });

    // The six field buttons share one handler; the last digit of the tag is the code.
    for (auto* button : ui.外形框3->findChildren<QPushButton*>()) {
        const int tag = button->property("tag").toInt();
        if (tag < 51 || tag > 56)
            continue;
        connect(button, &QPushButton::clicked, this, [this, tag] {
            auto* box = ui_.MP3命名规则编辑框;
            const QString code = QString::number(tag % 10);
            const QString text = box->text().isEmpty() ? QStringLiteral("#") + code
                                                       : box->text() + QStringLiteral("-#") + code;
            SetTextRaisingChange(box, text);
        });
    }

    connect(ui.预定义方案组合框, &QComboBox::currentIndexChanged, this, [this](int index) {
        const std::string_view pattern = PredefinedTagPattern(index);
        if (pattern.empty())
            return;
        SetTextRaisingChange(ui_.MP3命名规则编辑框, Utf8ToQt(pattern));
        ui_.预定义方案组合框->setCurrentIndex(-1);
        ui_.MP3命名规则编辑框->setFocus();
        Q_EMIT ruleChanged();
    });

    connect(ui.V1优先单选框, &QRadioButton::clicked, this, &TagTab::ruleChanged);
    connect(ui.V2优先单选框, &QRadioButton::clicked, this, &TagTab::ruleChanged);
}

void TagTab::PatternChanged(const QString& text)
{
    const std::string pattern = QtToUtf8(text);
    ui_.参照编辑框->setText(Utf8ToQt(TagPatternEcho(pattern)));
    const std::string limited = LimitTagPattern(pattern);
    if (limited != pattern)
        ui_.MP3命名规则编辑框->setText(Utf8ToQt(limited));  // raises this handler again
    Q_EMIT ruleChanged();
}

void TagTab::ShowUndecodable(std::size_t bytes)
{
    ::ShowUndecodable(ui_.标签编码组合框, bytes);
}

void TagTab::ShowCodePage()
{
    SelectCodePageQuietly(ui_.标签编码组合框, state_.settings.tagCodePage);
}

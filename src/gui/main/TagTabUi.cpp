#include "main/TagTabUi.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "session/AppState.h"
#include "main/MainWindow.h"
#include "widgets/CodePageComboUi.h"
#include "widgets/TextUi.h"
#include "main/RulePanelUi.h"
#include "tags/TagCache.h"
#include "tags/TagPattern.h"
#include "ui_MainWindow.h"

namespace {

// The cache of tags read by the rule, kept by the window so that a keystroke on the tab
// does not reread files that did not change.
class TagCacheHolder : public QObject {
public:
    explicit TagCacheHolder(QObject* parent) : QObject(parent)
    {
        setObjectName(QStringLiteral("标签缓存"));
    }
    TagCache cache;
};

void PatternChanged(MainWindow& window, const QString& text)
{
    auto& ui = window.ui();
    const std::string pattern = QtToUtf8(text);
    ui.参照编辑框->setText(Utf8ToQt(TagPatternEcho(pattern)));
    const std::string limited = LimitTagPattern(pattern);
    if (limited != pattern)
        ui.MP3命名规则编辑框->setText(Utf8ToQt(limited));  // raises this handler again
    RuleChanged(window);
}

TagCache& CacheOf(MainWindow& window)
{
    auto* holder = window.findChild<TagCacheHolder*>(QStringLiteral("标签缓存"), Qt::FindDirectChildrenOnly);
    if (!holder)
        holder = new TagCacheHolder(&window);
    return holder->cache;
}

}  // namespace

void ForgetCachedTags(MainWindow& window, const std::string& path)
{
    CacheOf(window).Forget(path);
}

void ReleaseTagWatches(MainWindow& window)
{
    CacheOf(window).ReleaseWatches();
}

TagCache& TagNamingCache(MainWindow& window)
{
    return CacheOf(window);
}

void ConnectTagTab(MainWindow& window)
{
    auto& ui = window.ui();
    auto* w = &window;
    new TagCacheHolder(w);
    ui.预定义方案组合框->setCurrentIndex(-1);
    FillCodePageCombo(ui.标签编码组合框);
    SelectCodePageQuietly(ui.标签编码组合框, w->state().settings.tagCodePage);
    // The code page of legacy tag text is a setting, kept in config.ini; a change
    // previews again (the cache reads the tags anew in the new code page).
    QObject::connect(ui.标签编码组合框, &QComboBox::currentIndexChanged, w, [w] {
        w->state().settings.tagCodePage = SelectedCodePage(w->ui().标签编码组合框);
        RunPreview(*w, false);
    });

    QObject::connect(ui.MP3命名规则编辑框, &QLineEdit::textChanged, w,
                     [w](const QString& text) { PatternChanged(*w, text); });

    // The six field buttons share one handler; the last digit of the tag is the code.
    for (auto* button : ui.外形框3->findChildren<QPushButton*>()) {
        const int tag = button->property("tag").toInt();
        if (tag < 51 || tag > 56)
            continue;
        QObject::connect(button, &QPushButton::clicked, w, [w, tag] {
            auto* box = w->ui().MP3命名规则编辑框;
            const QString code = QString::number(tag % 10);
            const QString text = box->text().isEmpty() ? QStringLiteral("#") + code
                                                       : box->text() + QStringLiteral("-#") + code;
            SetTextRaisingChange(box, text);
        });
    }

    QObject::connect(ui.预定义方案组合框, &QComboBox::currentIndexChanged, w, [w](int index) {
        const std::string_view pattern = PredefinedTagPattern(index);
        if (pattern.empty())
            return;
        auto& u = w->ui();
        SetTextRaisingChange(u.MP3命名规则编辑框, Utf8ToQt(pattern));
        u.预定义方案组合框->setCurrentIndex(-1);
        u.MP3命名规则编辑框->setFocus();
        RuleChanged(*w);
    });

    auto preview = [w] { RuleChanged(*w); };
    QObject::connect(ui.V1优先单选框, &QRadioButton::clicked, w, preview);
    QObject::connect(ui.V2优先单选框, &QRadioButton::clicked, w, preview);
}

/*
 * Builds a modal progress window in code: a label, a bar and a cancel button that sets the
 * BatchCancel flag the command reads. The command calls ShowCount after its steps. The first call
 * shows the window and starts two timers; one throttles the label and bar, the other throttles
 * event handling. countShown is emitted on every call.
 */
#include "widgets/LongWorkWindowUi.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "text/Numbers.h"
#include "widgets/TextUi.h"
#include "widgets/WindowHost.h"

LongWorkWindow::LongWorkWindow(QWidget* parent, const QString& verb) : QDialog(parent), verb_(verb)
{
    setObjectName(QStringLiteral("进度窗口"));
    setWindowTitle(ProgramCaption());
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    text_ = new QLabel(this);
    text_->setObjectName(QStringLiteral("进度文字标签"));
    // Sized for the widest count expected, two seven-digit numbers plus 24 pixels, so the window
    // does not widen as the numbers grow.
    text_->setMinimumWidth(text_->fontMetrics().horizontalAdvance(CountText(verb, 8888888, 8888888)) + 24);
    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("进度条"));
    // Steps of a tenth of a percent; %p% shows the whole percentage Qt derives from the value.
    bar_->setRange(0, 1000);
    bar_->setFormat(QStringLiteral("%p%"));
    cancelButton_ = new QPushButton(QString::fromUtf8("取消"), this);
    cancelButton_->setObjectName(QStringLiteral("取消按钮"));
    layout->addWidget(text_);
    layout->addWidget(bar_);
    layout->addWidget(cancelButton_, 0, Qt::AlignRight);
    connect(cancelButton_, &QPushButton::clicked, this, [this] {
        cancel_.Request();
        cancelButton_->setEnabled(false);
        text_->setText(QString::fromUtf8("正在取消……"));
    });
}

QString LongWorkWindow::CountText(const QString& verb, std::size_t done, std::size_t total)
{
    return verb + QLatin1Char(' ') + Utf8ToQt(GroupedDecimalText(static_cast<std::int64_t>(done))) +
           QStringLiteral(" / ") + Utf8ToQt(GroupedDecimalText(static_cast<std::int64_t>(total)));
}

void LongWorkWindow::ShowCount(std::size_t done, std::size_t total)
{
    const bool first = !isVisible();
    if (first) {
        show();
        sinceText_.start();
        sinceEvents_.start();
    }
    // After a cancel request the label keeps its 正在取消…… text and the bar stops. A total of 0 shows
    // as full. Example: done 3 of 8 gives 375, shown as 37%.
    if (!cancel_.Requested() && (first || done >= total || sinceText_.elapsed() >= 50)) {
        text_->setText(CountText(verb_, done, total));
        bar_->setValue(total == 0 ? 1000 : static_cast<int>(1000.0 * static_cast<double>(done) / static_cast<double>(total)));
        sinceText_.restart();
    }
    // Often enough for the cancel button and the repaints, not at every count: a rename of
    // 100,000 files gives 200 counts, and handling the events at each took 18 ms of it.
    if (first || done >= total || sinceEvents_.elapsed() >= 10) {
        QCoreApplication::processEvents();
        sinceEvents_.restart();
    }
    Q_EMIT countShown(done, total);
}

void LongWorkWindow::reject()
{
    // Esc and the title bar press the button, so they request a cancel instead of closing the
    // window. Once the button is disabled, click() does nothing.
    cancelButton_->click();
}

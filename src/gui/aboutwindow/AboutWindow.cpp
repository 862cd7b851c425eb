#include "aboutwindow/AboutWindow.h"

#include <QMouseEvent>

#include "widgets/WindowHost.h"
#include "widgets/Prompts.h"
#include "ui_AboutWindow.h"

AboutWindow::AboutWindow(Prompts& prompts, QWidget* parent)
    : QDialog(parent), prompts_(prompts), ui_(std::make_unique<Ui::AboutWindow>())
{
    ui_->setupUi(this);
    setObjectName(QStringLiteral("AboutWindow"));
    ui_->软件名标签->setText(ProgramCaption());
    ui_->版本标签->setText(QString::fromUtf8("2.0版"));

    // The links go to the desktop's opener like the help file, so that the program
    // decides (and the tests see) what is started.
    auto openLink = [this](const QString& link) {
        prompts_.StartDetached(DesktopOpener(), {link});
    };
    connect(ui_->超级链接框1, &QLabel::linkActivated, this, openLink);
    connect(ui_->超级链接框2, &QLabel::linkActivated, this, openLink);
}

AboutWindow::~AboutWindow() = default;

void AboutWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        reject();
        return;
    }
    QDialog::mousePressEvent(event);
}

void RunAboutWindow(WindowHost& host)
{
    AboutWindow about(host.prompts(), host.hostWidget());
    host.prompts().RunModal(about);
}

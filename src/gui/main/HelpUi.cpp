#include "main/HelpUi.h"

#include <QAction>
#include <QByteArray>
#include <QFile>
#include <QString>

#include "aboutwindow/AboutWindow.h"
#include "list/AppState.h"
#include "main/MainWindow.h"
#include "widgets/Prompts.h"
#include "ui_MainWindow.h"

void OpenHelpFile(MainWindow& window)
{
    // The program's folder ends with the separator.
    const std::string path = window.state().programFolder + "HELP.CHM";
    // The path is handed over as one argument and no shell sees it: a folder with
    // spaces, quotes or ";" reaches the opener as it is. Whether the file exists or
    // the opener started is not checked; the opener reports a missing file itself.
    window.prompts().StartDetached(DesktopOpener(), {QFile::decodeName(QByteArray::fromStdString(path))});
}

void ConnectHelp(MainWindow& window)
{
    auto* w = &window;
    // Empty caption: the message box takes the platform's default title.
    QObject::connect(window.ui().内容动作, &QAction::triggered, w, [w] {
        w->prompts().Message(w, QString::fromUtf8("等待添加"), QString(), MessageFlags::None);
    });
    QObject::connect(window.ui().关于动作, &QAction::triggered, w, [w] { RunAboutWindow(*w); });
}

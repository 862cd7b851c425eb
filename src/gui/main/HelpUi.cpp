#include "main/HelpUi.h"

#include <QAction>
#include <QByteArray>
#include <QFile>
#include <QString>

#include "aboutwindow/AboutWindow.h"
#include "helpwindow/HelpWindow.h"
#include "session/AppState.h"
#include "platform/FileSystem.h"
#include "platform/ProgramFolders.h"
#include "widgets/Prompts.h"
#include "widgets/WindowHost.h"
#include "ui_MainWindow.h"

namespace {
QString LocalPath(const std::string& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path));
}
}  // namespace

void OpenHelpFile(WindowHost& host)
{
    // The program's folder ends with the separator.
    const std::string& folder = host.state().programFolder;
    const std::string chm = folder + "HELP.CHM";
    if (KindOfPath(chm) == PathKind::File) {
        // The path is handed over as one argument and no shell sees it: a folder with
        // spaces, quotes or ";" reaches the opener as it is. Whether the opener started
        // is not checked; it reports a file it cannot show itself.
        host.prompts().StartDetached(DesktopOpener(), {LocalPath(chm)});
        return;
    }
    // The HTML help opens in the program's own viewer: a desktop's opener may hand an
    // .html file to anything (a text editor in a terminal, on a stock desktop).
    const std::string document = FindHelpDocument(folder);
    if (!document.empty() && QFile(LocalPath(document)).open(QIODevice::ReadOnly)) {
        ShowHelpWindow(*host.hostWidget(), LocalPath(document));
        return;
    }
    const std::string shown = document.empty() ? folder + "help/index.html" : document;
    const QString text = document.empty()
        ? QString::fromUtf8("找不到帮助文档：\n") + LocalPath(shown)
        : QString::fromUtf8("无法读取帮助文档：\n") + LocalPath(shown);
    host.prompts().Message(host.hostWidget(), text, ProgramCaption(), MessageFlags::Information);
}

void ConnectHelp(Ui::MainWindow& ui, WindowHost& host, QObject* context)
{
    auto* h = &host;
    QObject::connect(ui.内容动作, &QAction::triggered, context, [h] { OpenHelpFile(*h); });
    QObject::connect(ui.关于动作, &QAction::triggered, context, [h] { RunAboutWindow(*h); });
}

// Tavrel-Quillon: a batch file renamer.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <cstdlib>
#include <string>
#include <vector>

#include "session/AppState.h"
#include "main/MainWindow.h"
#include "main/StartUpUi.h"
#include "platform/FileSystem.h"
#include "platform/ProgramFolders.h"
#include "rename/Journal.h"
#include "widgets/ProgramIconUi.h"
#include "widgets/Prompts.h"
#include "widgets/TranslationsUi.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("example.tavrel_quillon.TavrelQuillon"));
    QApplication::setWindowIcon(ProgramIcon());
    InstallChineseQtTranslations(app);

    AppState state;
    state.programFolder = ExecutableFolder();
    state.settingsFolder = ChooseSettingsFolder(state.programFolder, std::getenv("XDG_CONFIG_HOME"),
                                                std::getenv("HOME"));
    state.journalFolder = DefaultJournalFolder();
    state.journalRequired = true;
    QtPrompts prompts;
    MainWindow window(state, prompts);
    // Files and folders named on the command line (a file manager's "open with") are
    // added as if they had been dropped on the window. QApplication has taken its own
    // options out of argv; the rest are paths, kept as the bytes the system gave.
    StartMainWindow(window, std::vector<std::string>(argv + 1, argv + argc),
                    QFile::encodeName(QDir::currentPath()).toStdString() + "/");
    return app.exec();
}

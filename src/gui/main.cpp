// Tavrel-Quillon: a batch file renamer.
#include <QApplication>

#include "list/AppState.h"
#include "main/MainWindow.h"
#include "widgets/Prompts.h"
#include "platform/FileSystem.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    AppState state;
    state.programFolder = ExecutableFolder();
    QtPrompts prompts;
    MainWindow window(state, prompts);
    window.show();
    return app.exec();
}

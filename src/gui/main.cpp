// Tavrel-Quillon: a batch file renamer.
#include <QApplication>

#include "list/AppState.h"
#include "main/MainWindow.h"
#include "widgets/Prompts.h"
#include "historywindow/HistoryWindow.h"
#include "platform/FileSystem.h"
#include "rename/Journal.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    AppState state;
    state.programFolder = ExecutableFolder();
    state.journalFolder = DefaultJournalFolder();
    QtPrompts prompts;
    MainWindow window(state, prompts);
    window.show();
    // A batch that an earlier run left unfinished is finished or rolled back first.
    OfferRecovery(window);
    return app.exec();
}

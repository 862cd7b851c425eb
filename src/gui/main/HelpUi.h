#pragma once
// Help: the help file or document, and the About window.
class QObject;
class QString;
class WindowHost;
namespace Ui {
class MainWindow;
}

// The toolbar's "帮助", the menu's "内容(&D)..." and F1: "HELP.CHM" in the program's
// folder when it is there, handed to the desktop's opener without waiting; otherwise the
// HTML help document shipped with the program (beside the executable or installed under
// share/tavrel-quillon/help/), shown in the program's help window. When neither is
// there, a message says where the document was looked for.
void OpenHelpFile(WindowHost& host);
// Wires the Help menu's "内容(&D)..." and "关于(&A)...".
void ConnectHelp(Ui::MainWindow& ui, WindowHost& host, QObject* context);

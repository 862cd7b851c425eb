#pragma once
// Help: the help file, the "内容" notice and the About window.
class MainWindow;
class QString;

// Starts the desktop's opener on "HELP.CHM" in the program's folder, without waiting.
void OpenHelpFile(MainWindow& window);
void ConnectHelp(MainWindow& window);

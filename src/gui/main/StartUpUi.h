#pragma once
// What the program does once its main window is up: a batch that an earlier run left
// unfinished is offered for recovery, then the files named on the command line are added.
// Both wait for the window's first paint, so that the window is on the screen at once
// whatever the journal folder holds.
#include <string>
#include <vector>

class MainWindow;

// Shows the window and, right after its first paint, offers the recovery of interrupted
// batches and adds `arguments` (paths, relative ones to `currentFolder`, ending in "/").
void StartMainWindow(MainWindow& window, std::vector<std::string> arguments, std::string currentFolder);

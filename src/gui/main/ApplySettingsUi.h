#pragma once
class FileListModel;
class QTableView;
class WindowHost;
struct Settings;
namespace Ui {
class MainWindow;
}

// Shows the Settings record's looks on the main window: the list's colours and font and
// the marks' colour.
void ApplyListLooks(Ui::MainWindow& ui, FileListModel& model, const Settings& settings);
// Wires "设置(&S)..." to the settings window.
void ConnectSettingsMenu(Ui::MainWindow& ui, WindowHost& host);

#pragma once
// The main window as a frame: it builds the controls from MainWindow.ui, runs the
// creation steps, keeps the minimum size and the resize rule, and saves the settings
// when it closes. The handlers of each subsystem live in that subsystem's files and
// are wired in by their Connect functions.
#include <QMainWindow>
#include <memory>
#include <string>

#include "widgets/WindowHost.h"

class QAction;
class QLabel;
class QTableView;
class FileListModel;
class ListColumns;
class Prompts;
struct AppState;

namespace Ui {
class MainWindow;
}

class MainWindow : public QMainWindow, public WindowHost {
    Q_OBJECT
public:
    MainWindow(AppState& state, Prompts& prompts, QWidget* parent = nullptr);
    ~MainWindow() override;

    // What the other windows may ask of the main window.
    AppState& state() override { return state_; }
    Prompts& prompts() override { return prompts_; }
    QWidget* hostWidget() override { return this; }
    void EditRows(const std::function<void(AppState&)>& edit) override;
    void ApplySettings() override;
    void ForgetCachedTags(const std::string& path) override;
    void ReleaseTagWatches() override;

    Ui::MainWindow& ui() { return *ui_; }
    FileListModel& model() { return *model_; }
    QTableView* listView();
    QLabel* statusPane(int index);
    // Toolbar buttons by their index 0..7 (2 and 6 are separators: nullptr).
    QAction* toolbarButton(int index);
    void SetToolbarEnabled(int index, bool enabled);
    std::string ConfigPath() const;
    // The list's column widths (own widths, without the share of extra width).
    ListColumns& columns() { return *columns_; }
    // Called by the preview driver after each preview it ran.
    void NotifyPreviewRan() { Q_EMIT previewRan(); }

Q_SIGNALS:
    void previewRan();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AppState& state_;
    Prompts& prompts_;
    std::unique_ptr<Ui::MainWindow> ui_;
    void RestoreLayout();
    void FitListToCentralArea();

    FileListModel* model_ = nullptr;
    ListColumns* columns_ = nullptr;
    QLabel* panes_[3] = {};
};

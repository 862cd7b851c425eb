#pragma once
// The main window as a frame: it builds the controls from MainWindow.ui, creates the
// controllers (rule panel, MP3 tab, list, preview driver, actions), hands each the
// controls it owns and connects their signals; it keeps the minimum size and the resize
// rule, and saves the settings when it closes.
#include <QMainWindow>
#include <memory>
#include <string>

#include "widgets/WindowHost.h"

class Actions;
class ChainPage;
class ListController;
class PreviewDriver;
class Prompts;
class QLabel;
class RulePanel;
class TagTab;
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

    // The controllers, for the start-up steps, the tests and the benchmarks.
    RulePanel& rulePanel() { return *rulePanel_; }
    TagTab& tagTab() { return *tagTab_; }
    ListController& list() { return *list_; }
    PreviewDriver& preview() { return *preview_; }
    Actions& actions() { return *actions_; }
    // The form, for tests that drive its controls.
    Ui::MainWindow& ui() { return *ui_; }
    std::string ConfigPath() const;

Q_SIGNALS:
    // The preview driver ran a preview.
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
    void ConnectPresetMenu(ChainPage* chainPage);
    void FitListToCentralArea();
    void UpdateMinimumSize();

    // The design minimum 598 × 378, or more where the desktop's font needs it.
    QSize minimum_{598, 378};
    QLabel* panes_[3] = {};
    RulePanel* rulePanel_ = nullptr;
    TagTab* tagTab_ = nullptr;
    ListController* list_ = nullptr;
    PreviewDriver* preview_ = nullptr;
    Actions* actions_ = nullptr;
};

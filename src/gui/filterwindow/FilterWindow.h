#pragma once
// The filter window: removes the rows whose name has an extension or contains a text,
// or keeps only those. Only the list changes; no file is touched.
#include <QDialog>
#include <memory>

class WindowHost;

namespace Ui {
class FilterWindow;
}

class FilterWindow : public QDialog {
    Q_OBJECT
public:
    explicit FilterWindow(WindowHost& host);
    ~FilterWindow() override;

    Ui::FilterWindow& ui() { return *ui_; }

private:
    void FilterList();

    WindowHost& host_;
    std::unique_ptr<Ui::FilterWindow> ui_;
};

// Opens the filter window modally over the main window.
void RunFilterWindow(WindowHost& host);

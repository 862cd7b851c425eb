#pragma once
// The About window: the program's name and version and the makers' addresses. A left
// click anywhere on it closes it.
#include <QDialog>
#include <memory>

class WindowHost;
class Prompts;

namespace Ui {
class AboutWindow;
}

class AboutWindow : public QDialog {
    Q_OBJECT
public:
    AboutWindow(Prompts& prompts, QWidget* parent = nullptr);
    ~AboutWindow() override;

    Ui::AboutWindow& ui() { return *ui_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    Prompts& prompts_;
    std::unique_ptr<Ui::AboutWindow> ui_;
};

// Opens the About window modally over the main window.
void RunAboutWindow(WindowHost& host);

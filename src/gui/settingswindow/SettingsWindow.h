#pragma once
// The settings window: edits the preview options and the list's colours and font on its
// own controls and hands them to the Settings record and ApplySettings only when the
// user applies. The one exception is the font name, which a confirmed font dialog
// stores into the record at once.
#include <QDialog>
#include <QPushButton>
#include <QString>
#include <memory>

class WindowHost;
class Prompts;

namespace Ui {
class SettingsWindow;
}

// A button that shows a colour and lets the user pick another one in the colour dialog.
// The colour is kept as the COLORREF integer the record holds, so a value that the
// dialog could not express (a set high byte) survives a window that did not change it.
class ColourPicker : public QPushButton {
    Q_OBJECT
public:
    explicit ColourPicker(QWidget* parent = nullptr);

    int colorref() const { return colorref_; }
    // Shows a colour; announces nothing, as filling a window is not a user's change.
    void SetColorref(int colorref);
    // The dialogs go through Prompts; without one the button does nothing.
    void SetPrompts(Prompts* prompts) { prompts_ = prompts; }

Q_SIGNALS:
    // The user confirmed a colour different from the one shown.
    void colourChanged(int colorref);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Choose();

    Prompts* prompts_ = nullptr;
    int colorref_ = 0;
};

class SettingsWindow : public QDialog {
    Q_OBJECT
public:
    explicit SettingsWindow(WindowHost& host);
    ~SettingsWindow() override;

    Ui::SettingsWindow& ui() { return *ui_; }

private:
    // What the font dialog holds between its runs while this window exists.
    struct FontChoice {
        QString name;
        int size = 0;
        bool bold = false;
        bool italic = false;
    };

    void FillFromRecord();
    void CopyIntoRecord();
    void SetEnabledStates();
    void CountTextChanged();
    void ChooseFont();
    void Apply();
    void Confirm();
    void RestoreDefaults();

    WindowHost& host_;
    std::unique_ptr<Ui::SettingsWindow> ui_;
    FontChoice font_;
    // Empty until the count box has reported its first change, which is the fill.
    QString countMarker_;
};

// Opens the settings window modally over the main window.
void RunSettingsWindow(WindowHost& host);

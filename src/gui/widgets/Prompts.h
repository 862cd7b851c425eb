#pragma once
// Everything that asks the user or hands over to another program goes through this
// interface: message boxes, pickers, the font and colour dialogs, modal windows and
// the help viewer. The program uses QtPrompts; tests use a scripted double that
// answers from a queue and records what was shown.
#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>

class QDialog;
class QWidget;

// Message box flags, as the program's messages are described: an icon code plus 4 for
// Yes/No buttons.
namespace MessageFlags {
constexpr int None = 0;
constexpr int Error = 16;
constexpr int Warning = 48;
constexpr int Information = 64;
constexpr int YesNo = 4;
}  // namespace MessageFlags

class Prompts {
public:
    virtual ~Prompts() = default;

    // Shows a modal message box; returns true for OK or Yes.
    virtual bool Message(QWidget* parent, const QString& text, const QString& caption,
                         int flags) = 0;
    // A question with buttons of its own (left to right); returns the index of the button
    // chosen. `defaultButton` is the one Enter presses, and what closing the box chooses.
    virtual int Choose(QWidget* parent, const QString& text, const QString& caption, int flags,
                       const QStringList& buttons, int defaultButton) = 0;
    // A message box whose "显示详细信息…" shows `details` (nothing more when it is empty);
    // returns true for OK.
    virtual bool MessageWithDetails(QWidget* parent, const QString& text, const QString& caption, int flags,
                                    const QString& details)
    {
        (void)details;
        return Message(parent, text, caption, flags);
    }
    // A Yes/No question, No the default, with a check box (`checkText`) under it;
    // `checked` gives the box's first state and takes its last. Returns true for Yes.
    virtual bool AskWithCheck(QWidget* parent, const QString& text, const QString& caption,
                              const QString& checkText, bool& checked)
    {
        (void)checkText;
        (void)checked;
        return Message(parent, text, caption, MessageFlags::YesNo | MessageFlags::Warning);
    }
    // A folder picker opening in `startFolder` (empty: the dialog's own choice); returns
    // the chosen folder or an empty text when cancelled.
    virtual QString PickFolder(QWidget* parent, const QString& title, const QString& startFolder) = 0;
    // A multi-select open dialog; returns the chosen files (empty when cancelled).
    virtual QStringList PickFiles(QWidget* parent, const QString& title,
                                  const QString& startFolder, const QStringList& filters) = 0;
    // A save dialog for one file, starting at `suggested` (a folder or a path); returns the
    // chosen path or an empty text when cancelled. A front end without one cancels.
    virtual QString PickSaveFile(QWidget* parent, const QString& title, const QString& suggested,
                                 const QStringList& filters)
    {
        (void)parent, (void)title, (void)suggested, (void)filters;
        return {};
    }
    // The font dialog, starting from `font`; true and the chosen font when confirmed.
    virtual bool PickFont(QWidget* parent, QFont& font) = 0;
    // The colour dialog, starting from `colour`; true and the colour when confirmed.
    virtual bool PickColour(QWidget* parent, QColor& colour) = 0;
    // Runs a modal window and returns its result code.
    virtual int RunModal(QDialog& dialog) = 0;
    // Starts a program detached, without waiting; false when it could not be started.
    virtual bool StartDetached(const QString& program, const QStringList& arguments) = 0;
};

// The program that opens a file or a link with the desktop's chosen application.
QString DesktopOpener();

class QtPrompts : public Prompts {
public:
    bool Message(QWidget* parent, const QString& text, const QString& caption,
                 int flags) override;
    int Choose(QWidget* parent, const QString& text, const QString& caption, int flags,
               const QStringList& buttons, int defaultButton) override;
    bool MessageWithDetails(QWidget* parent, const QString& text, const QString& caption, int flags,
                            const QString& details) override;
    bool AskWithCheck(QWidget* parent, const QString& text, const QString& caption, const QString& checkText,
                      bool& checked) override;
    QString PickFolder(QWidget* parent, const QString& title, const QString& startFolder) override;
    QStringList PickFiles(QWidget* parent, const QString& title, const QString& startFolder,
                          const QStringList& filters) override;
    QString PickSaveFile(QWidget* parent, const QString& title, const QString& suggested,
                         const QStringList& filters) override;
    bool PickFont(QWidget* parent, QFont& font) override;
    bool PickColour(QWidget* parent, QColor& colour) override;
    int RunModal(QDialog& dialog) override;
    bool StartDetached(const QString& program, const QStringList& arguments) override;
};

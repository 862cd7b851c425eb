#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QMessageBox>
#include <QProcess>

#include "widgets/Prompts.h"

bool QtPrompts::Message(QWidget* parent, const QString& text, const QString& caption, int flags)
{
    QMessageBox box(parent);
    box.setWindowTitle(caption);
    // The program's texts break lines with CR LF; a Qt label shows the CR as a glyph.
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    box.setText(shown);
    switch (flags & ~MessageFlags::YesNo) {
    case MessageFlags::Error: box.setIcon(QMessageBox::Critical); break;
    case MessageFlags::Warning: box.setIcon(QMessageBox::Warning); break;
    case MessageFlags::Information: box.setIcon(QMessageBox::Information); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
    }
    if (flags & MessageFlags::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        return box.exec() == QMessageBox::Yes;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return true;
}

QString QtPrompts::PickFolder(QWidget* parent, const QString& title)
{
    return QFileDialog::getExistingDirectory(parent, title);
}

QStringList QtPrompts::PickFiles(QWidget* parent, const QString& title,
                                 const QString& startFolder, const QStringList& filters)
{
    return QFileDialog::getOpenFileNames(parent, title, startFolder, filters.join(QStringLiteral(";;")));
}

bool QtPrompts::PickFont(QWidget* parent, QFont& font)
{
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, font, parent);
    if (ok)
        font = chosen;
    return ok;
}

bool QtPrompts::PickColour(QWidget* parent, QColor& colour)
{
    const QColor chosen = QColorDialog::getColor(colour, parent);
    if (!chosen.isValid())
        return false;
    colour = chosen;
    return true;
}

int QtPrompts::RunModal(QDialog& dialog)
{
    return dialog.exec();
}

bool QtPrompts::StartDetached(const QString& program, const QStringList& arguments)
{
    return QProcess::startDetached(program, arguments);
}

QString DesktopOpener()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("explorer");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("open");
#else
    return QStringLiteral("xdg-open");
#endif
}

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QDialog>
#include <QEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QTreeView>
#include <algorithm>
#include <QFontDialog>
#include <QGridLayout>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSpacerItem>

#include <vector>

#include "widgets/Prompts.h"

namespace {

// Keeps a window over the middle of its owner: QMessageBox settles its own size only
// while it is being shown, so the place is computed again after every change of size.
class CentreOver : public QObject {
public:
    CentreOver(QWidget& box, QWidget& owner) : QObject(&box), box_(box), owner_(owner)
    {
        box.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &box_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
            QRect place = box_.frameGeometry();
            place.moveCenter(owner_.frameGeometry().center());
            box_.move(place.topLeft());
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget& box_;
    QWidget& owner_;
};

// Widens a message box so that its whole caption fits in the title bar beside the
// window's buttons (a short text would otherwise give "Ta… 2.0"), and places it over the
// middle of its owner, also when it was asked for without a parent.
void FitAndCentre(QMessageBox& box, QWidget* owner)
{
    constexpr int kTitleBarButtons = 160;  // icon, close, maximise, minimise, margins
    const int captionWidth = box.fontMetrics().horizontalAdvance(box.windowTitle()) + kTitleBarButtons;
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(captionWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    if (owner)
        new CentreOver(box, *owner);
}

// Qt's own file dialog (the desktop's dialog, where there is one, sizes itself) gives the
// size, type and date columns fixed widths: Chinese type names ("纯文本文档") and dates
// were cut short. Once a folder is listed, each of them is widened to its contents.
void WidenFileColumns(QFileDialog& dialog)
{
    auto* model = dialog.findChild<QFileSystemModel*>();
    auto* view = dialog.findChild<QTreeView*>();
    if (!model || !view)
        return;
    const auto widen = [view] {
        auto* header = view->header();
        for (int column = 1; column < header->count(); ++column) {
            const int wanted = std::max(static_cast<QAbstractItemView*>(view)->sizeHintForColumn(column),
                                        header->sectionSizeHint(column));
            if (header->sectionSize(column) < wanted)
                header->resizeSection(column, wanted);
        }
    };
    // The rows of a folder arrive in batches after it is read.
    QObject::connect(model, &QFileSystemModel::directoryLoaded, view, widen);
    QObject::connect(model, &QAbstractItemModel::rowsInserted, view, widen);
}

}  // namespace

bool QtPrompts::Message(QWidget* parent, const QString& text, const QString& caption, int flags)
{
    return MessageWithDetails(parent, text, caption, flags, {});
}

bool QtPrompts::AskWithCheck(QWidget* parent, const QString& text, const QString& caption,
                             const QString& checkText, bool& checked)
{
    QWidget* owner = parent ? parent->window() : QApplication::activeWindow();
    QMessageBox box(owner);
    box.setWindowTitle(caption);
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    box.setText(shown);
    box.setIcon(QMessageBox::Question);
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    auto* check = new QCheckBox(checkText, &box);
    check->setObjectName(QStringLiteral("不再询问选择框"));
    check->setChecked(checked);
    box.setCheckBox(check);
    FitAndCentre(box, owner);
    const bool yes = box.exec() == QMessageBox::Yes;
    checked = check->isChecked();
    return yes;
}

bool QtPrompts::MessageWithDetails(QWidget* parent, const QString& text, const QString& caption, int flags,
                                   const QString& details)
{
    QWidget* owner = parent ? parent->window() : QApplication::activeWindow();
    QMessageBox box(owner);
    if (!details.isEmpty())
        box.setDetailedText(details);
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
        FitAndCentre(box, owner);
        return box.exec() == QMessageBox::Yes;
    }
    box.setStandardButtons(QMessageBox::Ok);
    FitAndCentre(box, owner);
    box.exec();
    return true;
}

int QtPrompts::Choose(QWidget* parent, const QString& text, const QString& caption, int flags,
                      const QStringList& buttons, int defaultButton)
{
    QWidget* owner = parent ? parent->window() : QApplication::activeWindow();
    QMessageBox box(owner);
    box.setWindowTitle(caption);
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    box.setText(shown);
    switch (flags & ~MessageFlags::YesNo) {
    case MessageFlags::Error: box.setIcon(QMessageBox::Critical); break;
    case MessageFlags::Warning: box.setIcon(QMessageBox::Warning); break;
    case MessageFlags::Information: box.setIcon(QMessageBox::Information); break;
    default: box.setIcon(QMessageBox::Question); break;
    }
    std::vector<QPushButton*> added;
    for (const QString& caption : buttons)
        added.push_back(box.addButton(caption, QMessageBox::ActionRole));
    if (defaultButton >= 0 && defaultButton < static_cast<int>(added.size())) {
        box.setDefaultButton(added[static_cast<std::size_t>(defaultButton)]);
        box.setEscapeButton(added[static_cast<std::size_t>(defaultButton)]);
    }
    FitAndCentre(box, owner);
    box.exec();
    for (std::size_t i = 0; i < added.size(); ++i)
        if (box.clickedButton() == added[i])
            return static_cast<int>(i);
    return defaultButton;
}

QString QtPrompts::PickFolder(QWidget* parent, const QString& title, const QString& startFolder)
{
    QFileDialog dialog(parent, title, startFolder);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    WidenFileColumns(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles().value(0);
}

QStringList QtPrompts::PickFiles(QWidget* parent, const QString& title,
                                 const QString& startFolder, const QStringList& filters)
{
    QFileDialog dialog(parent, title, startFolder);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    // Each filter is "label (patterns)" and the program's labels already show their
    // patterns: the dialog shows the labels alone.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setNameFilters(filters);
    WidenFileColumns(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

QString QtPrompts::PickSaveFile(QWidget* parent, const QString& title, const QString& suggested,
                                const QStringList& filters)
{
    return QFileDialog::getSaveFileName(parent, title, suggested, filters.join(QStringLiteral(";;")));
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

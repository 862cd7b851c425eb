#include "main/FileListModelUi.h"

#include <QPainter>
#include <QPixmap>

#include <cmath>

#include "list/RowIssue.h"
#include "text/Utf8.h"
#include "widgets/TextUi.h"

namespace {
// The two state pictures: a green tick for success and a red cross for failure.
QIcon StateIconPicture(bool ok)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(ok ? QColor(0, 150, 0) : QColor(200, 0, 0), 2.5);
    painter.setPen(pen);
    if (ok) {
        painter.drawLine(QPointF(3, 8.5), QPointF(6.5, 12));
        painter.drawLine(QPointF(6.5, 12), QPointF(13, 4));
    } else {
        painter.drawLine(QPointF(4, 4), QPointF(12, 12));
        painter.drawLine(QPointF(12, 4), QPointF(4, 12));
    }
    return QIcon(pixmap);
}
}  // namespace

FileListModel::FileListModel(FileList& files, QObject* parent)
    : QAbstractTableModel(parent), files_(files),
      okIcon_(StateIconPicture(true)), failedIcon_(StateIconPicture(false))
{
}

int FileListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : shownRows_;
}

int FileListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 5;
}

namespace {

// A name as the list shows it: bytes that are not UTF-8 escaped, never as U+FFFD.
QString ShownName(const std::string& name)
{
    return IsValidUtf8(name) ? Utf8ToQt(name) : Utf8ToQt(ReadableName(name));
}

}  // namespace

QVariant FileListModel::data(const QModelIndex& index, int role) const
{
    const int r = index.row();
    if (!index.isValid() || r >= files_.count())
        return {};
    const auto row = static_cast<std::size_t>(r);
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case OldName: return ShownName(files_.names[row]);
        case NewName: return ShownName(files_.ShownNewName(r));
        case Folder: return ShownName(files_.folders[row]);
        case RenameState: return QString::fromUtf8(TextOf(files_.renameStates[row]));
        case TagState: return QString::fromUtf8(TextOf(files_.tagStates[row]));
        default: return {};
        }
    }
    // A name whose bytes are not UTF-8 is marked: shown escaped, in the mark colour, with a
    // tool tip that says what it is and which rule repairs it.
    if (index.column() == OldName && (role == Qt::ForegroundRole || role == Qt::ToolTipRole) &&
        !IsValidUtf8(files_.names[row])) {
        if (role == Qt::ForegroundRole)
            return markColour_;
        return QString::fromUtf8("文件名不是有效的 UTF-8，按字节显示（\\xHH）；"
                                 "可用“中文转换”选项卡的“文件名编码修复”改为 UTF-8 文件名");
    }
    if (index.column() == NewName && files_.conflicts[row] && !files_.ShownNewName(r).empty()) {
        if (role == Qt::ForegroundRole)
            return markColour_;
        if (role == Qt::ToolTipRole)
            return Utf8ToQt(ConflictText(files_.conflicts[row]));
    }
    if (role == Qt::ToolTipRole && index.column() == RenameState &&
        files_.stateIcons[row] == StateIcon::Failed && files_.failures[row])
        return Utf8ToQt(FailureText(files_.failures[row]));
    if (role == Qt::DecorationRole && index.column() == RenameState) {
        switch (files_.stateIcons[row]) {
        case StateIcon::Ok: return okIcon_;
        case StateIcon::Failed: return failedIcon_;
        default: return {};
        }
    }
    return {};
}

QVariant FileListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    static const char* const headers[] = {"旧文件名", "新文件名", "路径", "命名状态", "MP3标签状态"};
    if (section < 0 || section >= 5)
        return {};
    return QString::fromUtf8(headers[section]);
}

QColor MarkColourFor(const QColor& background)
{
    // Relative luminance as the WCAG contrast formula uses it, close enough for a choice
    // between two colours.
    auto channel = [](int c) {
        const double v = c / 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    const double luminance = 0.2126 * channel(background.red()) +
                             0.7152 * channel(background.green()) +
                             0.0722 * channel(background.blue());
    return luminance > 0.18 ? QColor(150, 0, 0) : QColor(255, 150, 150);
}

void FileListModel::ShowAppendedRows(int newCount)
{
    if (newCount <= shownRows_)
        return;
    beginInsertRows({}, shownRows_, newCount - 1);
    shownRows_ = newCount;
    endInsertRows();
}

void FileListModel::CellsChanged(int first, int last, int column)
{
    if (first > last || shownRows_ == 0)
        return;
    last = std::min(last, shownRows_ - 1);
    Q_EMIT dataChanged(index(first, column), index(last, column));
}

void FileListModel::BeginRowsRewrite()
{
    beginResetModel();
}

void FileListModel::EndRowsRewrite()
{
    shownRows_ = files_.count();
    endResetModel();
}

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
    // The row whose file keeps, or whose new name takes, the name that others collide with
    // names them, so that every party of a clash can be found.
    if (role == Qt::ToolTipRole && (index.column() == OldName || index.column() == NewName) &&
        files_.conflicts.size() > row) {
        const std::string colliding = CollidingRowsText(files_, r);
        if (!colliding.empty()) {
            if (index.column() == NewName && files_.conflicts[row])
                return Utf8ToQt(ConflictText(files_.conflicts[row]) + "\n" + colliding);
            return Utf8ToQt(colliding);
        }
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
    // A first click on a header sorts ascending; the header flips the order on the next.
    if (orientation == Qt::Horizontal && role == Qt::InitialSortOrderRole)
        return static_cast<int>(Qt::AscendingOrder);
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    static const char* const headers[] = {"旧文件名", "新文件名", "路径", "命名状态", "MP3标签状态"};
    if (section < 0 || section >= 5)
        return {};
    return QString::fromUtf8(headers[section]);
}

namespace {
double Luminance(const QColor& c)
{
    // Relative luminance as the WCAG contrast formula defines it.
    auto channel = [](int v8) {
        const double v = v8 / 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}
}  // namespace

double ContrastRatio(const QColor& a, const QColor& b)
{
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

double ColourDistance(const QColor& a, const QColor& b)
{
    // The "redmean" weighting: close to how far apart the eye sees two colours.
    const double mean = (a.red() + b.red()) / 2.0;
    const double dr = a.red() - b.red(), dg = a.green() - b.green(), db = a.blue() - b.blue();
    return std::sqrt((2 + mean / 256) * dr * dr + 4 * dg * dg + (2 + (255 - mean) / 256) * db * db);
}

QColor MarkColourFor(const QColor& background, const QColor& text)
{
    // A mark reads when it has a contrast of 3 against the background (the large-text
    // level of WCAG) and lies at least 150 from the text colour.
    constexpr double kContrast = 3.0, kDistance = 150.0;
    auto score = [&](const QColor& c) {
        return std::min(ContrastRatio(c, background) / kContrast, ColourDistance(c, text) / kDistance);
    };
    static const QColor reds[] = {{150, 0, 0}, {110, 0, 0}, {200, 0, 0}, {255, 90, 90}, {255, 150, 150}};
    static const QColor others[] = {{230, 110, 0}, {170, 0, 170}, {255, 120, 255}, {255, 220, 0},
                                    {0, 110, 0},   {0, 0, 0},     {255, 255, 255}};
    auto best = [&score](const auto& candidates) {
        QColor chosen = candidates[0];
        for (const QColor& c : candidates)
            if (score(c) > score(chosen))
                chosen = c;
        return chosen;
    };
    const QColor red = best(reds);
    if (score(red) >= 1.0)
        return red;
    const QColor other = best(others);
    return score(other) > score(red) ? other : red;
}

std::string CollidingRowsText(const FileList& files, int row)
{
    // A tool tip stays readable: the first rows are named, the rest counted.
    constexpr int kNamed = 20;
    std::string rows;
    int found = 0;
    const auto& conflicts = files.conflicts;
    for (std::size_t r = 0; r < conflicts.size(); ++r) {
        const RowIssue issue = conflicts[r];
        if ((issue.problem != RowProblem::SameNewName && issue.problem != RowProblem::TargetHeld) ||
            issue.detail != row || static_cast<int>(r) == row)
            continue;
        if (++found > kNamed)
            continue;
        if (!rows.empty())
            rows += "、";
        rows += std::to_string(r + 1);
    }
    if (found == 0)
        return {};
    if (found > kNamed)
        rows += " 等 " + std::to_string(found);
    return "第 " + rows + " 行的新文件名与此相同";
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

void FileListModel::RowsChanged(int first, int last)
{
    if (first > last || shownRows_ == 0)
        return;
    last = std::min(last, shownRows_ - 1);
    Q_EMIT dataChanged(index(first, 0), index(last, columnCount() - 1));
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

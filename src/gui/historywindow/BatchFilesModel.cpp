/*
 * Serves one batch's files to a Qt table view straight from the vector that SetFiles installs, so
 * no item object is made per cell. SetFiles wraps the swap of kind and vector in a model reset,
 * which makes attached views drop every cached row before they ask rowCount and data again.
 */
#include "historywindow/BatchFilesModel.h"

#include "widgets/TextUi.h"

void BatchFilesModel::SetFiles(JournalKind kind, std::vector<BatchFile> files)
{
    beginResetModel();
    kind_ = kind;
    files_ = std::move(files);
    endResetModel();
}

int BatchFilesModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(files_.size());
}

int BatchFilesModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 3;
}

QVariant BatchFilesModel::data(const QModelIndex& index, int role) const
{
    // A row index past the vector gets an empty value, so an index a view still holds from before
    // a reset reads nothing out of range.
    if (!index.isValid() || static_cast<std::size_t>(index.row()) >= files_.size())
        return {};
    const BatchFile& file = files_[static_cast<std::size_t>(index.row())];
    // Every column's tooltip is the file's folder, because the cells show only the bare names.
    if (role == Qt::ToolTipRole)
        return Utf8ToQt(file.folder);
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case 0: return Utf8ToQt(file.from);
    case 1: return Utf8ToQt(file.to);
    // The status words come from the batch kind as well as the status, so the same status can read
    // differently for a rename and for an undo.
    case 2: return Utf8ToQt(BatchFileStatusText(kind_, file.status));
    default: return {};
    }
}

QVariant BatchFilesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case 0: return QString::fromUtf8("原文件名");
    case 1: return QString::fromUtf8("新文件名");
    case 2: return QString::fromUtf8("状态");
    default: return {};
    }
}

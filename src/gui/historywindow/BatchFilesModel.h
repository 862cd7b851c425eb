#pragma once
// The files of the batch chosen in the history window: old name, new name and what became
// of each move, one row per file. A model over the rows kept in one array, so that a
// batch of a million files is shown without an item per cell.
#include <QAbstractTableModel>
#include <vector>

#include "session/Session.h"

class BatchFilesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Shows `files` of a batch of `kind`; an empty list clears the view.
    void SetFiles(JournalKind kind, std::vector<BatchFile> files);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    JournalKind kind_ = JournalKind::Rename;
    std::vector<BatchFile> files_;
};

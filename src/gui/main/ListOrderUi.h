#pragma once
// The order of the list's rows in the window: a click on a column header sorts by that
// column (ascending, then descending on the next click, with the header's arrow), Ctrl+Up
// and Ctrl+Down and the context menu's "上移"/"下移" move the selected rows. The selection
// follows its rows; numbering and the ordered rename then follow the rows as shown.
#include <QObject>

#include "text/NaturalOrder.h"

class ListController;
class QAction;
class QItemSelection;

class ListOrder : public QObject {
    Q_OBJECT
public:
    explicit ListOrder(ListController& list);

    // Sorts the rows by a column of the list view (FileListModel::Column).
    void SortBy(int column, bool descending);
    // Moves the selected rows one place up or down.
    void MoveSelected(bool up);
    // The rows were appended or moved by hand: the list no longer follows the header's
    // arrow, so the arrow goes.
    void ForgetSortColumn();

    QAction* moveUpAction() const { return moveUp_; }
    QAction* moveDownAction() const { return moveDown_; }

private:
    void Select(const QItemSelection& selection, int current);

    ListController& list_;
    TextCollation collation_;
    QAction* moveUp_ = nullptr;
    QAction* moveDown_ = nullptr;
    bool settingArrow_ = false;
};

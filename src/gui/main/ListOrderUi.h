#pragma once
// The order of the list's rows in the window: a click on a column header sorts by that
// column (ascending, then descending on the next click, with the header's arrow), Ctrl+Up
// and Ctrl+Down and the context menu's "上移"/"下移" move the selected rows. The selection
// follows its rows; numbering and the ordered rename then follow the rows as shown.
#include <QObject>
#include <functional>
#include <vector>

#include "text/NaturalOrder.h"

class QAction;
class QItemSelection;
class QTableView;
struct AppState;

// What the order asks of the list that owns the rows: to run a reorder of the rows with
// the view told they are rewritten, and to move rows one place (their new places back).
struct RowOrderEdits {
    std::function<void(const std::function<void(AppState&)>&)> reorder;
    std::function<std::vector<int>(const std::vector<int>& rows, bool up)> move;
};

class ListOrder : public QObject {
    Q_OBJECT
public:
    ListOrder(QTableView& view, RowOrderEdits edits, QObject* parent);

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
    std::vector<char> SelectionMask() const;

    QTableView& view_;
    RowOrderEdits edits_;
    TextCollation collation_;
    QAction* moveUp_ = nullptr;
    QAction* moveDown_ = nullptr;
    bool settingArrow_ = false;
};

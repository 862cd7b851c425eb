/*
 * Connects the list view's column header and two move actions to reorders of the rows, each run
 * through the owner's RowOrderEdits so the view is told its rows are rewritten. A header click
 * reaches SortBy, which builds a sort order over the files with a "zh" locale collation, applies
 * it, and then maps the old selection and current row through that order so they stay on their
 * rows. MoveSelected hands the selected row numbers to the owner's move and reselects the places
 * it gets back. settingArrow_ is raised around each change of the header's arrow made in code, so
 * the header's signal does not start another sort.
 */
#include "main/ListOrderUi.h"

#include <QAction>
#include <QHeaderView>
#include <QItemSelection>
#include <QKeySequence>
#include <QTableView>
#include <algorithm>

#include "main/FileListModelUi.h"
#include <utility>
#include "session/AppState.h"
#include "session/RowOrder.h"
#include "text/Collation.h"
#include "widgets/WaitCursorUi.h"

namespace {

// Maps a FileListModel column to its sort key; any column not listed here sorts by the old name.
SortColumn SortColumnOf(int column)
{
    switch (column) {
    case FileListModel::NewName: return SortColumn::NewName;
    case FileListModel::Folder: return SortColumn::Folder;
    case FileListModel::RenameState: return SortColumn::RenameState;
    case FileListModel::TagState: return SortColumn::TagState;
    default: return SortColumn::OldName;
    }
}

// Whole rows [first, last] of every marked place, as few ranges as the runs allow.
QItemSelection RowsSelection(const QAbstractItemModel& model, const std::vector<char>& marked)
{
    QItemSelection selection;
    const int count = static_cast<int>(marked.size());
    const int lastColumn = model.columnCount() - 1;
    // Each run of marked places becomes one range spanning column 0 to the last column; for
    // example, marks {0,1,1,0,1} give two ranges, rows 1–2 and row 4.
    for (int r = 0; r < count;) {
        if (!marked[static_cast<std::size_t>(r)]) {
            ++r;
            continue;
        }
        int end = r;
        while (end + 1 < count && marked[static_cast<std::size_t>(end + 1)])
            ++end;
        selection.select(model.index(r, 0), model.index(end, lastColumn));
        r = end + 1;
    }
    return selection;
}

}  // namespace

ListOrder::ListOrder(QTableView& view, RowOrderEdits edits, QObject* parent)
    : QObject(parent), view_(view), edits_(std::move(edits)), collation_(LocaleCollation("zh"))
{
    auto* header = view_.horizontalHeader();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    // No arrow until the user sorts: the rows are in the order they were added.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    // Ignored while settingArrow_ is set, because SortBy and ForgetSortColumn set the arrow
    // themselves, and ignored for column -1, the cleared arrow, so only a user's click sorts.
    connect(header, &QHeaderView::sortIndicatorChanged, this, [this](int column, Qt::SortOrder order) {
        if (!settingArrow_ && column >= 0)
            SortBy(column, order == Qt::DescendingOrder);
    });

    // The keys are the list view's (ListController's key filter); the shortcuts only label
    // the menu items.
    moveUp_ = new QAction(QString::fromUtf8("上移"), this);
    moveUp_->setObjectName(QStringLiteral("上移动作"));
    moveUp_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Up));
    moveDown_ = new QAction(QString::fromUtf8("下移"), this);
    moveDown_->setObjectName(QStringLiteral("下移动作"));
    moveDown_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Down));
    for (QAction* action : {moveUp_, moveDown_})
        action->setShortcutContext(Qt::WidgetShortcut);
    connect(moveUp_, &QAction::triggered, this, [this] { MoveSelected(true); });
    connect(moveDown_, &QAction::triggered, this, [this] { MoveSelected(false); });
}

void ListOrder::SortBy(int column, bool descending)
{
    WaitCursor wait;
    auto* view = &view_;
    // The selection and the current row are read as row numbers before the reorder, because
    // afterwards the same numbers name other files.
    const std::vector<char> selected = SelectionMask();
    const int current = view->currentIndex().isValid() ? view->currentIndex().row() : -1;
    std::vector<std::uint32_t> order;
    edits_.reorder([&](AppState& state) {
        order = SortOrder(state.files, SortColumnOf(column), descending, collation_);
        ReorderRows(state, order);
    });
    // The selection and the current row stay on their rows.
    std::vector<char> marked(order.size(), 0);
    int newCurrent = -1;
    // order[place] is the old row that now sits at place; for example, order {2,0,1} with old row
    // 0 selected marks place 1. Old rows beyond the mask stay unmarked.
    for (std::size_t place = 0; place < order.size(); ++place) {
        if (order[place] < selected.size())
            marked[place] = selected[order[place]];
        if (static_cast<int>(order[place]) == current)
            newCurrent = static_cast<int>(place);
    }
    Select(RowsSelection(*view_.model(), marked), newCurrent);
    // The arrow is set in code here, so the flag keeps the header's handler from calling SortBy a
    // second time.
    settingArrow_ = true;
    view->horizontalHeader()->setSortIndicator(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    settingArrow_ = false;
}

void ListOrder::MoveSelected(bool up)
{
    const std::vector<char> selected = SelectionMask();
    std::vector<int> rows;
    for (std::size_t r = 0; r < selected.size(); ++r)
        if (selected[r])
            rows.push_back(static_cast<int>(r));
    if (rows.empty())
        return;
    // placed holds the moved rows' new places; its first and last entries pick the row that is
    // scrolled into view.
    const std::vector<int> placed = edits_.move(rows, up);
    std::vector<char> marked(selected.size(), 0);
    for (const int r : placed)
        marked[static_cast<std::size_t>(r)] = 1;
    // The view keeps the moved rows in sight: the first going up, the last going down.
    Select(RowsSelection(*view_.model(), marked), up ? placed.front() : placed.back());
    // A move by hand breaks the sorted order, so the header's arrow is cleared.
    ForgetSortColumn();
}

void ListOrder::ForgetSortColumn()
{
    auto* header = view_.horizontalHeader();
    // Section -1 means no arrow is shown, so there is nothing to clear.
    if (header->sortIndicatorSection() < 0)
        return;
    settingArrow_ = true;
    header->setSortIndicator(-1, Qt::AscendingOrder);
    settingArrow_ = false;
}

void ListOrder::Select(const QItemSelection& selection, int current)
{
    auto* view = &view_;
    auto* model = view->selectionModel();
    // The current index is set with NoUpdate, so it leaves the selection alone; ClearAndSelect
    // then replaces the whole selection with the given ranges.
    if (current >= 0) {
        const QModelIndex index = view_.model()->index(current, 0);
        model->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        view->scrollTo(index);
    }
    model->select(selection, QItemSelectionModel::ClearAndSelect);
}

std::vector<char> ListOrder::SelectionMask() const
{
    // The mask is sized by the view's row count; a selected row at or past that count is skipped.
    std::vector<char> mask(static_cast<std::size_t>(view_.model()->rowCount()), 0);
    for (const auto& index : view_.selectionModel()->selectedRows())
        if (index.row() < static_cast<int>(mask.size()))
            mask[static_cast<std::size_t>(index.row())] = 1;
    return mask;
}

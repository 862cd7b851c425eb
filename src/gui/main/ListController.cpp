/*
 * Drives the main window's file list: it owns the FileListModel over the shared FileList, the
 * ListColumns widths and the ListOrder moves, and wires the view's keys, double-clicks and context
 * menu to commands. Each command here that removes, clears or reorders rows runs its edit of
 * AppState between the model's BeginRowsRewrite and EndRowsRewrite, then emits rowsChanged, adding
 * rowsRemoved where the new names must be redone. RefreshRows keeps the shown cells in step after
 * rows are appended or a preview runs, clearing leftover rename states and stale new names. The
 * constructor's steps must run in the order they are written.
 */
#include "main/ListController.h"

#include <QApplication>
#include <algorithm>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QTableView>

#include "filterwindow/FilterWindow.h"
#include "main/ConvertTagsUi.h"
#include "main/TagScriptConvertUi.h"
#include "main/FileListModelUi.h"
#include "main/ListColumnsUi.h"
#include "main/ListOrderUi.h"
#include "main/RuleTab.h"
#include "main/TagEditorUi.h"
#include "session/AppState.h"
#include "session/RowOrder.h"
#include "tags/TagFileRegistry.h"
#include "widgets/WaitCursorUi.h"
#include "widgets/WindowHost.h"
#include "ui_MainWindow.h"

namespace {

// Keys of the list view: Delete removes the selection whatever the modifiers; Ctrl+A
// (Ctrl alone) selects everything; Ctrl+Up and Ctrl+Down (Ctrl alone) move the selected
// rows; Ctrl+Shift+A and the rest keep the view's own handling, which does not select all.
class ListKeys : public QObject {
public:
    explicit ListKeys(ListController& list) : QObject(&list), list_(list) {}

protected:
    // Keys that can also be window shortcuts are claimed at ShortcutOverride, so Qt delivers them
    // to the view as a KeyPress instead of firing the shortcut; the same filter then acts on that
    // KeyPress.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            // Keypad and Meta bits are masked off, so Ctrl with a keypad arrow still counts as
            // Ctrl alone.
            const auto mods = key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
            const bool deleteKey = key->key() == Qt::Key_Delete;
            const bool selectAll = key->key() == Qt::Key_A && mods == Qt::ControlModifier;
            // True for A with Ctrl and any other modifiers, plain Ctrl+A included; a Ctrl+Shift+A
            // press is claimed here and then consumed below with nothing done.
            const bool shiftedA = key->key() == Qt::Key_A && (mods & Qt::ControlModifier);
            const bool move = (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) &&
                              mods == Qt::ControlModifier;
            if (event->type() == QEvent::ShortcutOverride) {
                if (deleteKey || shiftedA || move) {
                    event->accept();
                    return true;
                }
                // Any other key stays free for the window's shortcuts.
                return false;
            }
            // Delete is tested first, so it removes rows whatever modifiers are held.
            if (deleteKey) {
                list_.RemoveSelectedRows();
                return true;
            }
            if (selectAll) {
                list_.SelectAllRows();
                return true;
            }
            if (move) {
                // Ctrl+Up passes true (up), Ctrl+Down passes false.
                list_.order().MoveSelected(key->key() == Qt::Key_Up);
                return true;
            }
            if (shiftedA)
                return true;
        }
        // Keys not handled above go on to the view.
        return QObject::eventFilter(watched, event);
    }

private:
    ListController& list_;
};

// A double-click on empty space below the rows opens the open-file dialog.
class ListEmptyDoubleClick : public QObject {
public:
    explicit ListEmptyDoubleClick(ListController& list) : QObject(&list), list_(list) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonDblClick) {
            // The filter sits on the viewport, so the position is already in viewport coordinates,
            // as indexAt expects; an invalid index means the click hit no row.
            const auto pos = static_cast<QMouseEvent*>(event)->position().toPoint();
            if (!list_.view()->indexAt(pos).isValid()) {
                list_.AddFilesByDialog();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    ListController& list_;
};

}  // namespace

ListController::ListController(Ui::MainWindow& ui, WindowHost& host, QLabel* countPane, QLabel* progressPane,
                               QLabel* autoPreviewPane, QObject* parent)
    : QObject(parent), ui_(ui), host_(host), state_(host.state()), countPane_(countPane),
      progressPane_(progressPane), autoPreviewPane_(autoPreviewPane)
{
    setObjectName(QStringLiteral("文件列表"));
    // The model must exist before SetUpView hands it to the view.
    model_ = new FileListModel(state_.files, this);
    SetUpView();
    // ListColumns connects to the view's model reset signals in its constructor, so it has to come
    // after SetUpView has set the model.
    columns_ = new ListColumns(*ui_.显示超级列表框);
    // ListOrder gets two callbacks: a whole reorder, run inside a model rewrite, and a move of
    // given rows that returns their new places.
    order_ = new ListOrder(*ui_.显示超级列表框,
                           {[this](const std::function<void(AppState&)>& reorder) { ReorderRows(reorder); },
                            [this](const std::vector<int>& rows, bool up) { return MoveRows(rows, up); }},
                           this);
    connect(this, &ListController::rowsAdded, order_, &ListOrder::ForgetSortColumn);
    // ConnectMenu puts order_'s move actions into the context menu, so order_ must already exist.
    ConnectMenu();
    AcceptDrops();
    AddSubfolderBox();
}

QTableView* ListController::view() const
{
    return ui_.显示超级列表框;
}

void ListController::SetUpView()
{
    auto* view = this->view();
    view->setModel(model_);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setWordWrap(false);
    view->setShowGrid(false);
    view->verticalHeader()->hide();
    // Rows are the font's line height plus 4 pixels, fixed when the view is set up.
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 4);
    view->horizontalHeader()->setHighlightSections(false);
    // The key filter sits on the view, which holds the focus; the double-click filter below sits
    // on the viewport, which receives the mouse events.
    view->installEventFilter(new ListKeys(*this));
    view->setContextMenuPolicy(Qt::CustomContextMenu);

    // With a widget-only context the action's shortcut does not act window-wide; inside the list,
    // ListKeys selects all itself.
    ui_.全选动作->setShortcutContext(Qt::WidgetShortcut);
    connect(view, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // Enabled states are recomputed from the selection at the moment the menu opens.
        UpdateContextMenu();
        ui_.右键菜单->popup(this->view()->viewport()->mapToGlobal(at));
    });
    connect(view, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        const int row = index.isValid() ? index.row() : -1;
        if (row < 0)
            return;
        // Only names that TagFiles supports open the tag editor; a double-click on any other row
        // does nothing.
        if (TagFiles::SupportsName(state_.files.names[static_cast<std::size_t>(row)]))
            OpenTagEditorForRow(host_, row);
    });
    // A double-click on empty space below the rows gives no index: open the dialog.
    view->viewport()->installEventFilter(new ListEmptyDoubleClick(*this));
}

void ListController::ConnectMenu()
{
    connect(ui_.过滤动作, &QAction::triggered, this, [this] { RunFilterWindow(host_); });
    connect(ui_.删除选择的项目动作, &QAction::triggered, this, [this] { RemoveSelectedRows(); });
    connect(ui_.清空列表动作, &QAction::triggered, this, [this] { ClearFileList(); });
    connect(ui_.MP3标签信息动作, &QAction::triggered, this, [this] {
        const int row = CurrentRow();
        if (row >= 0)
            OpenTagEditorForRow(host_, row);
    });
    connect(ui_.删除无MP3标签项目动作, &QAction::triggered, this, [this] { RemoveUntaggedRows(); });
    connect(ui_.全选动作, &QAction::triggered, this, [this] { SelectAllRows(); });
    // 上移 and 下移 after the removal commands, in a group of their own.
    QAction* before = ui_.MP3标签信息动作;
    const auto actions = ui_.右键菜单->actions();
    const auto at = actions.indexOf(before);
    if (at > 0 && actions[at - 1]->isSeparator())
        before = actions[at - 1];
    ui_.右键菜单->insertSeparator(before);
    ui_.右键菜单->insertAction(before, order_->moveUpAction());
    ui_.右键菜单->insertAction(before, order_->moveDownAction());
    connect(ui_.批量转换动作, &QAction::triggered, this, [this] {
        std::vector<int> rows;
        for (const auto& index : view()->selectionModel()->selectedRows())
            rows.push_back(index.row());
        // tagsRewritten is emitted only when the conversion returns a positive count.
        if (ConvertTagsToUnicode(host_, std::move(rows)) > 0)
            Q_EMIT tagsRewritten();
    });
    // Its sibling, made here rather than in the form: the menu's next action follows it.
    tagScriptAction_ = new QAction(QString::fromUtf8("标签简繁转换…"), ui_.右键菜单);
    tagScriptAction_->setObjectName(QStringLiteral("标签简繁转换动作"));
    const QList<QAction*> menuActions = ui_.右键菜单->actions();
    const auto sibling = menuActions.indexOf(ui_.批量转换动作);
    // Inserted right after 批量转换; when that is the last action a null before appends at the end,
    // and when it is not found (index -1) the new action goes first.
    ui_.右键菜单->insertAction(sibling + 1 < menuActions.size() ? menuActions[sibling + 1] : nullptr, tagScriptAction_);
    connect(tagScriptAction_, &QAction::triggered, this, [this] {
        std::vector<int> rows;
        for (const auto& index : view()->selectionModel()->selectedRows())
            rows.push_back(index.row());
        if (ConvertTagScript(host_, std::move(rows)) > 0)
            Q_EMIT tagsRewritten();
    });

    // An empty folder with given false makes AddFolder open the folder picker.
    auto addFolder = [this] { AddFolder({}, false); };
    auto addFiles = [this] { AddFilesByDialog(); };
    // Two menu entries share each of the two adders.
    connect(ui_.选择目录动作, &QAction::triggered, this, addFolder);
    connect(ui_.添加整个目录动作, &QAction::triggered, this, addFolder);
    connect(ui_.添加文件动作, &QAction::triggered, this, addFiles);
    connect(ui_.加入文件动作, &QAction::triggered, this, addFiles);
}

std::vector<char> ListController::SelectionMask() const
{
    // One flag per FileList row; selected indexes past the list's count are skipped. Example: 4
    // rows with rows 1 and 3 selected give {0,1,0,1}.
    std::vector<char> mask(static_cast<std::size_t>(state_.files.count()), 0);
    const auto rows = view()->selectionModel()->selectedRows();
    for (const auto& index : rows)
        if (index.row() < static_cast<int>(mask.size()))
            mask[static_cast<std::size_t>(index.row())] = 1;
    return mask;
}

int ListController::CurrentRow() const
{
    // The lowest selected row, not the view's current index; -1 when nothing is selected.
    const auto rows = view()->selectionModel()->selectedRows();
    int first = -1;
    for (const auto& index : rows)
        if (first < 0 || index.row() < first)
            first = index.row();
    return first;
}

void ListController::UpdateContextMenu()
{
    auto& ui = ui_;
    // Row commands depend on a selection, list-wide ones on the view's shown row count, which can
    // trail the FileList while rows are being added.
    const bool hasCurrent = CurrentRow() >= 0;
    ui.删除选择的项目动作->setEnabled(hasCurrent);
    ui.MP3标签信息动作->setEnabled(hasCurrent);
    ui.批量转换动作->setEnabled(hasCurrent);
    order_->moveUpAction()->setEnabled(hasCurrent);
    order_->moveDownAction()->setEnabled(hasCurrent);
    tagScriptAction_->setEnabled(hasCurrent);
    const bool hasRows = model_->shownRows() > 0;
    ui.清空列表动作->setEnabled(hasRows);
    ui.全选动作->setEnabled(hasRows);
    ui.过滤动作->setEnabled(hasRows);
    ui.预览动作->setEnabled(hasRows);
    // Removing untagged rows also needs the tag rule's tab to be the current one.
    ui.删除无MP3标签项目动作->setEnabled(hasRows && CurrentRuleTab(*ui.选择夹) == RuleTab::Tags);
    ui.添加整个目录动作->setEnabled(true);
    ui.加入文件动作->setEnabled(true);
}

// flags picks what to refresh over rows first..last: AppendRows shows rows up to last, NewNames
// copies the preview into the shown new names; last is first clamped to the list's end.
void ListController::RefreshRows(int flags, int first, int last)
{
    auto& files = state_.files;
    auto& model = *model_;
    const int count = files.count();

    // After a rename or undo every row carries a state; the next change of the list
    // or of the preview removes all of them.
    if (model.shownRows() > 0 && files.renameStates[0] != RenameState::None) {
        const int rows = std::min(model.shownRows(), count);
        for (int r = 0; r < rows; ++r) {
            files.renameStates[static_cast<std::size_t>(r)] = RenameState::None;
            files.stateIcons[static_cast<std::size_t>(r)] = StateIcon::None;
        }
        model.CellsChanged(0, rows - 1, FileListModel::RenameState);
    }
    last = std::min(last, count - 1);
    // Example: 10 shown rows, 25 in the list, first 10 and last 24: the view is told of rows
    // 10..24 as one block.
    if ((flags & RefreshFlags::AppendRows) && first <= last)
        model.ShowAppendedRows(last + 1);
    if ((flags & RefreshFlags::NewNames) && first <= last) {
        for (int r = first; r <= last; ++r)
            files.SetShownNew(r, true);
        model.CellsChanged(first, last, FileListModel::NewName);
    }
    // Folders are shown straight from the rows, so bit 4 needs no copying.

    // The preview may cover fewer rows than before: blank the stale new names below it
    // down to the first empty cell.
    const int rows = std::min(model.shownRows(), count);
    // Starts just below the refreshed range (row 0 when last is -1) and stops at the first empty
    // shown new name. Example: an old preview filled rows 0..9 and the new one covers 0..5, so
    // rows 6..9 are blanked and the view is told of 6..9 once.
    int r = std::max(last + 1, 0);
    const int blankFrom = r;
    while (r < rows && !files.ShownNewName(r).empty()) {
        files.SetShownNew(r, false);
        ++r;
    }
    if (r > blankFrom)
        model.CellsChanged(blankFrom, r - 1, FileListModel::NewName);
}

void ListController::RefreshStatusBar()
{
    // The count is the FileList's, which may be ahead of the view's shown rows.
    countPane_->setText(QString::number(state_.files.count()) + QString::fromUtf8("个文件"));
    autoPreviewPane_->setText(
        QString::fromUtf8(state_.settings.autoPreview == 1 ? "自动预览－开" : "自动预览－关"));
}

void ListController::ShowAllCells()
{
    // Marks every cell of all five columns changed, over rows 0..count-1.
    const int last = state_.files.count() - 1;
    for (int column = 0; column < 5; ++column)
        model_->CellsChanged(0, last, column);
}

void ListController::RemoveSelectedRows()
{
    WaitCursor wait;
    // Removal goes by a per-row mask rather than by the selected indexes.
    const auto mask = SelectionMask();
    bool any = false;
    for (char m : mask)
        any = any || m;
    // With nothing selected the model is left alone; the status bar and rowsChanged still follow,
    // but rowsRemoved only after an actual removal.
    if (any) {
        model_->BeginRowsRewrite();
        RemoveRows(state_, mask);
        model_->EndRowsRewrite();
    }
    RefreshStatusBar();
    Q_EMIT rowsChanged();
    if (any)
        Q_EMIT rowsRemoved();
}

void ListController::SelectAllRows()
{
    view()->selectAll();
}

void ListController::ClearFileList()
{
    model_->BeginRowsRewrite();
    state_.files.Clear();
    // Snapshots and the undo record are dropped with the rows, inside the same rewrite calls, so
    // the view is told once.
    state_.snapshots.Forget();
    state_.undo.Release();
    model_->EndRowsRewrite();
    RefreshStatusBar();
    // Clearing emits rowsChanged but not rowsRemoved.
    Q_EMIT rowsChanged();
}

void ListController::RemoveUntaggedRows()
{
    auto& files = state_.files;
    QItemSelection selection;
    // Only rows the view already shows are looked at.
    const int rows = std::min(files.count(), model_->shownRows());
    // The rows the tag naming rule marked; a photo without a capture date may well have tags.
    for (int r = 0; r < rows; ++r)
        if (const TagState tag = files.tagStates[static_cast<std::size_t>(r)];
            tag != TagState::None && tag != TagState::NoDate)
            selection.select(model_->index(r, 0), model_->index(r, 4));
    // ClearAndSelect replaces the user's selection with the marked rows; when none is marked the
    // selection ends up empty and RemoveSelectedRows removes nothing.
    view()->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    RemoveSelectedRows();
}

// Runs an outside edit of the row set between the rewrite calls and always emits both rowsChanged
// and rowsRemoved, whether or not any row went.
void ListController::EditRows(const std::function<void(AppState&)>& edit)
{
    model_->BeginRowsRewrite();
    edit(state_);
    model_->EndRowsRewrite();
    RefreshStatusBar();
    Q_EMIT rowsChanged();
    Q_EMIT rowsRemoved();
}

void ListController::ReorderRows(const std::function<void(AppState&)>& reorder)
{
    // A whole reorder is told to the view as one rewrite, not as per-row moves.
    model_->BeginRowsRewrite();
    reorder(state_);
    model_->EndRowsRewrite();
    RowsReordered();
}

std::vector<int> ListController::MoveRows(const std::vector<int>& rows, bool up)
{
    // The global ::MoveRows works on AppState and returns the moved rows' new places.
    const std::vector<int> placed = ::MoveRows(state_, rows, up);
    // Only the rows between the first and the last one that moved change places.
    int first = state_.files.count(), last = -1;
    // Both old and new places count. Example: rows {3,4} moved up land on {2,3}, so rows 2..4 are
    // told changed.
    for (const auto* places : {&rows, &placed})
        for (const int r : *places) {
            first = std::min(first, r);
            last = std::max(last, r);
        }
    model_->RowsChanged(first, last);
    RowsReordered();
    return placed;
}

void ListController::RowsReordered()
{
    Q_EMIT rowsChanged();
    // Numbering counts rows in their order, so the new names follow it (the preview runs
    // again, or the stale names go). After a batch, though, every row shows its result,
    // and those stay with their rows: sorting by 命名状态 is how the failures are found.
    if (state_.files.count() > 0 && state_.files.renameStates[0] == RenameState::None)
        Q_EMIT rowsRemoved();
}

/*
 * Free functions that run a MainWindow's list view. SetUpListView configures the view, installs a
 * key filter and an empty-space double-click filter, and connects the context menu's actions to
 * the row functions below. The removals go through the model's BeginRowsRewrite/EndRowsRewrite
 * pair, then refresh the status bar; when the list ends up empty they turn off toolbar entries,
 * and otherwise they report the removal through RowsRemoved. RefreshRows keeps the files' shown
 * new names and rename states in step with the model after appends and previews.
 */
#include "main/ListViewUi.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QTableView>

#include "main/AddFilesUi.h"
#include "main/ConvertTagsUi.h"
#include "session/AppState.h"
#include "main/FileListModelUi.h"
#include "filterwindow/FilterWindow.h"
#include "main/MainWindow.h"
#include "widgets/WaitCursorUi.h"
#include "main/RulePanelUi.h"
#include "main/RuleTab.h"
#include "tags/GenreTable.h"
#include "tags/TagFileRegistry.h"
#include "main/TagEditorUi.h"
#include "ui_MainWindow.h"

namespace {

// The mask is sized by the state's file count rather than the model's shown rows, and a selected
// row past that count is skipped.
std::vector<char> SelectionMask(MainWindow& window)
{
    std::vector<char> mask(static_cast<std::size_t>(window.state().files.count()), 0);
    const auto rows = window.listView()->selectionModel()->selectedRows();
    for (const auto& index : rows)
        if (index.row() < static_cast<int>(mask.size()))
            mask[static_cast<std::size_t>(index.row())] = 1;
    return mask;
}

// Called once the list has no rows; it switches off the toolbar entries at these indexes.
void DisableBatchButtons(MainWindow& window)
{
    window.SetToolbarEnabled(4, false);
    window.SetToolbarEnabled(5, false);
    window.SetToolbarEnabled(3, false);
}

// Keys of the list view: Delete removes the selection whatever the modifiers; Ctrl+A
// (Ctrl alone) selects everything; Ctrl+Shift+A and the rest keep the view's own
// handling, which does not select all.
class ListKeys : public QObject {
public:
    explicit ListKeys(MainWindow& window) : QObject(&window), window_(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            // Only Ctrl, Shift and Alt count, so any other modifier held with Ctrl+A still selects
            // all.
            const auto mods = key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
            const bool deleteKey = key->key() == Qt::Key_Delete;
            const bool selectAll = key->key() == Qt::Key_A && mods == Qt::ControlModifier;
            // This is true for Ctrl+A with any of the counted modifiers, so it also covers plain
            // Ctrl+A.
            const bool shiftedA = key->key() == Qt::Key_A && (mods & Qt::ControlModifier);
            // Accepting ShortcutOverride claims the key from window-wide shortcuts, so Delete and
            // every Ctrl+A combination arrive here as a KeyPress.
            if (event->type() == QEvent::ShortcutOverride) {
                if (deleteKey || shiftedA) {
                    event->accept();
                    return true;
                }
                return false;
            }
            if (deleteKey) {
                RemoveSelectedRows(window_);
                return true;
            }
            if (selectAll) {
                SelectAllRows(window_);
                return true;
            }
            // Any other Ctrl+A combination, such as Ctrl+Shift+A, is swallowed here and never
            // reaches the view.
            if (shiftedA)
                return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    MainWindow& window_;
};

// A double-click on empty space below the rows opens the open-file dialog.
class ListEmptyDoubleClick : public QObject {
public:
    explicit ListEmptyDoubleClick(MainWindow& window) : QObject(&window), window_(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonDblClick) {
            // The filter sits on the viewport, so the event position is in viewport coordinates,
            // as indexAt expects.
            const auto pos = static_cast<QMouseEvent*>(event)->position().toPoint();
            if (!window_.listView()->indexAt(pos).isValid()) {
                AddFilesByDialog(window_);
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    MainWindow& window_;
};

}  // namespace

void SetUpListView(MainWindow& window)
{
    auto* view = window.listView();
    view->setModel(&window.model());
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setWordWrap(false);
    view->setShowGrid(false);
    view->verticalHeader()->hide();
    // Each row is the font's height plus 4 pixels tall.
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 4);
    view->horizontalHeader()->setHighlightSections(false);
    view->installEventFilter(new ListKeys(window));
    view->setContextMenuPolicy(Qt::CustomContextMenu);

    auto& ui = window.ui();
    // With a widget context the select-all shortcut fires only while its own widget has focus;
    // inside the list, ListKeys handles Ctrl+A.
    ui.全选动作->setShortcutContext(Qt::WidgetShortcut);
    // The menu's items are enabled for the current state before it opens; `at` is in viewport
    // coordinates and is mapped to global coordinates for popup.
    QObject::connect(view, &QWidget::customContextMenuRequested, &window, [&window](const QPoint& at) {
        UpdateContextMenu(window);
        window.ui().右键菜单->popup(window.listView()->viewport()->mapToGlobal(at));
    });
    QObject::connect(view, &QAbstractItemView::doubleClicked, &window, [&window](const QModelIndex& index) {
        const int row = index.isValid() ? index.row() : -1;
        if (row < 0)
            return;
        // Only names that TagFiles supports open the tag editor; a double-click on any other row
        // does nothing.
        if (TagFiles::SupportsName(window.state().files.names[static_cast<std::size_t>(row)]))
            OpenTagEditorForRow(window, row);
    });
    // A double-click on empty space below the rows gives no index: open the dialog.
    view->viewport()->installEventFilter(new ListEmptyDoubleClick(window));

    QObject::connect(ui.预览动作, &QAction::triggered, &window, [&window] { RunPreview(window, true); });
    QObject::connect(ui.过滤动作, &QAction::triggered, &window, [&window] { RunFilterWindow(window); });
    QObject::connect(ui.删除选择的项目动作, &QAction::triggered, &window, [&window] { RemoveSelectedRows(window); });
    QObject::connect(ui.清空列表动作, &QAction::triggered, &window, [&window] { ClearFileList(window); });
    QObject::connect(ui.MP3标签信息动作, &QAction::triggered, &window, [&window] {
        // Uses the first selected row; nothing happens when no row is selected.
        const int row = CurrentRow(window);
        if (row >= 0)
            OpenTagEditorForRow(window, row);
    });
    QObject::connect(ui.删除无MP3标签项目动作, &QAction::triggered, &window, [&window] { RemoveUntaggedRows(window); });
    QObject::connect(ui.全选动作, &QAction::triggered, &window, [&window] { SelectAllRows(window); });
    QObject::connect(ui.批量转换动作, &QAction::triggered, &window,
                     [&window] { ConvertSelectedTagsToUnicode(window); });
}

// Returns the smallest selected row number rather than the view's current index, or -1 when
// nothing is selected.
int CurrentRow(MainWindow& window)
{
    const auto rows = window.listView()->selectionModel()->selectedRows();
    int first = -1;
    for (const auto& index : rows)
        if (first < 0 || index.row() < first)
            first = index.row();
    return first;
}

void UpdateContextMenu(MainWindow& window)
{
    auto& ui = window.ui();
    const bool hasCurrent = CurrentRow(window) >= 0;
    ui.删除选择的项目动作->setEnabled(hasCurrent);
    ui.MP3标签信息动作->setEnabled(hasCurrent);
    ui.批量转换动作->setEnabled(hasCurrent);
    const bool hasRows = window.model().shownRows() > 0;
    ui.清空列表动作->setEnabled(hasRows);
    ui.全选动作->setEnabled(hasRows);
    ui.过滤动作->setEnabled(hasRows);
    ui.预览动作->setEnabled(hasRows);
    // The tag-based removal is offered only when the rule panel shows the Tags tab and the list
    // has rows.
    ui.删除无MP3标签项目动作->setEnabled(hasRows && CurrentRuleTab(*ui.选择夹) == RuleTab::Tags);
    // Adding folders or files stays possible in every state.
    ui.添加整个目录动作->setEnabled(true);
    ui.加入文件动作->setEnabled(true);
}

void RefreshRows(MainWindow& window, int flags, int first, int last)
{
    auto& files = window.state().files;
    auto& model = window.model();
    const int count = files.count();

    // After a rename or undo every row carries a state; the next change of the list
    // or of the preview removes all of them.
    if (model.shownRows() > 0 && files.renameStates[0] != RenameState::None) {
        // The clearing is bounded by both the shown rows and the file count, and only the
        // RenameState column is redrawn.
        const int rows = std::min(model.shownRows(), count);
        for (int r = 0; r < rows; ++r) {
            files.renameStates[static_cast<std::size_t>(r)] = RenameState::None;
            files.stateIcons[static_cast<std::size_t>(r)] = StateIcon::None;
        }
        model.CellsChanged(0, rows - 1, FileListModel::RenameState);
    }
    // last is clamped to the last file; for example, with 10 files and last 15 it becomes 9. An
    // empty range (first > last) skips both updates below.
    last = std::min(last, count - 1);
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
    // For example, with last 4, 10 rows shown and non-empty new names at rows 5–7 but not at 8,
    // rows 5–7 are blanked and redrawn. With last -1 the scan starts at row 0.
    int r = std::max(last + 1, 0);
    const int blankFrom = r;
    while (r < rows && !files.ShownNewName(r).empty()) {
        files.SetShownNew(r, false);
        ++r;
    }
    if (r > blankFrom)
        model.CellsChanged(blankFrom, r - 1, FileListModel::NewName);
}

void RefreshStatusBar(MainWindow& window)
{
    window.statusPane(0)->setText(QString::number(window.state().files.count()) +
                                  QString::fromUtf8("个文件"));
    // Pane 0 shows the file count and pane 2 shows the auto-preview state; only the value 1 counts
    // as on.
    window.statusPane(2)->setText(QString::fromUtf8(
        window.state().settings.autoPreview == 1 ? "自动预览－开" : "自动预览－关"));
}

void RemoveSelectedRows(MainWindow& window)
{
    WaitCursor wait;
    const auto mask = SelectionMask(window);
    // When nothing is selected, no rewrite is made, but the status bar and the empty-list check
    // still run.
    bool any = false;
    for (char m : mask)
        any = any || m;
    if (any) {
        auto& model = window.model();
        // RemoveRows runs between the rewrite calls so the view drops its rows and reads them
        // again afterwards.
        model.BeginRowsRewrite();
        RemoveRows(window.state(), mask);
        model.EndRowsRewrite();
    }
    RefreshStatusBar(window);
    // An empty list only turns off the toolbar entries; RowsRemoved runs only when rows remain and
    // some were removed.
    if (window.state().files.count() == 0)
        DisableBatchButtons(window);
    else if (any)
        RowsRemoved(window);
}

void SelectAllRows(MainWindow& window)
{
    window.listView()->selectAll();
}

void ClearFileList(MainWindow& window)
{
    auto& model = window.model();
    // Files, snapshots and the undo names are all cleared inside one rewrite, so the view sees a
    // single reset.
    model.BeginRowsRewrite();
    window.state().files.Clear();
    window.state().snapshots.Forget();
    window.state().undo.names.clear();
    model.EndRowsRewrite();
    RefreshStatusBar(window);
    DisableBatchButtons(window);
}

void RemoveUntaggedRows(MainWindow& window)
{
    auto& files = window.state().files;
    auto* view = window.listView();
    QItemSelection selection;
    // The selection is built only over rows both the files and the model hold, each spanning
    // columns 0 to 4, and it replaces the user's selection.
    const int rows = std::min(files.count(), window.model().shownRows());
    for (int r = 0; r < rows; ++r)
        if (files.tagStates[static_cast<std::size_t>(r)] != TagState::None)
            selection.select(window.model().index(r, 0), window.model().index(r, 4));
    view->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    // Removal goes through RemoveSelectedRows, so the status bar, toolbar and RowsRemoved follow
    // exactly as for a manual removal.
    RemoveSelectedRows(window);
}

#pragma once
// The list: its model and view, the column widths, the row count and automatic-preview
// panes of the status bar, the removal commands, the context menu, keys and double-click,
// and the adders (folder picker, open dialog, drops, command-line paths). It tells what
// happened to the rows by signals; previewing them and the toolbar's states belong to the
// preview driver and the actions.
#include <QObject>

class QAction;
#include <functional>
#include <string>
#include <vector>

#include "session/FolderListing.h"

class FileListModel;
class ListColumns;
class ListOrder;
class QCheckBox;
class LongWorkWindow;
class QLabel;
class QMimeData;
class QTableView;
class WindowHost;
struct AppState;
namespace Ui {
class MainWindow;
}

// Flag bits of ListController::RefreshRows.
namespace RefreshFlags {
constexpr int AppendRows = 1;
constexpr int NewNames = 2;
constexpr int Folders = 4;
}  // namespace RefreshFlags

class ListController : public QObject {
    Q_OBJECT
public:
    // `countPane` and `autoPreviewPane` are this list's; `progressPane` shows the progress
    // of a large add.
    ListController(Ui::MainWindow& ui, WindowHost& host, QLabel* countPane, QLabel* progressPane,
                   QLabel* autoPreviewPane, QObject* parent);

    FileListModel& model() { return *model_; }
    QTableView* view() const;
    ListColumns& columns() { return *columns_; }
    ListOrder& order() { return *order_; }

    void RefreshRows(int flags, int first, int last);
    void RefreshStatusBar();
    // Tells the view about every cell of every row (after a batch gave each row a state).
    void ShowAllCells();
    void RemoveSelectedRows();
    void SelectAllRows();
    void ClearFileList();
    void RemoveUntaggedRows();
    // Runs `edit`, which may remove or reorder rows, with the view told its rows are rewritten.
    void EditRows(const std::function<void(AppState&)>& edit);
    // Runs `reorder`, which puts the rows in another order, with the view told its rows are
    // rewritten.
    void ReorderRows(const std::function<void(AppState&)>& reorder);
    // Moves `rows` one place up or down (RowOrder.h); returns their new places.
    std::vector<int> MoveRows(const std::vector<int>& rows, bool up);
    // Enables the context menu's items for the list's current state (the right-click rule).
    void UpdateContextMenu();
    // The row the list view calls current: the first selected row, or -1.
    int CurrentRow() const;

    // given false: asks for the folder with the folder picker; given true: uses `folder`.
    // With 包含子文件夹选择框 checked, the files of every folder below it come too.
    void AddFolder(const std::string& folder, bool given);
    // Shows the settings' subfolder option on 包含子文件夹选择框 (after settings were loaded).
    void ShowAddOptions();
    void AddFilesByDialog();
    // The local paths of a drop, as raw bytes.
    void AddDroppedItems(const std::vector<std::string>& paths);
    // The paths named on the command line (by a file manager's "open with"), added as a
    // drop would add them; a relative path is taken from `currentFolder` (ending in "/").
    void AddCommandLinePaths(const std::vector<std::string>& arguments, const std::string& currentFolder);
    // Adds what a drop carries; false when it carries no local path.
    bool DropMimeData(const QMimeData& mime);
    // Folders of more files than this are added in twentieths, with the window that counts
    // them and offers 取消 (kAddInBlocksAbove unless changed).
    void SetLongWorkRows(std::size_t rows) { longWorkRows_ = rows; }

Q_SIGNALS:
    // Rows were appended and shown.
    void rowsAdded();
    // Some rows were removed (or rewritten); the remaining rows' new names may differ.
    void rowsRemoved();
    // The row set changed in any way (the toolbar's states may follow).
    void rowsChanged();
    // Tags of listed files were rewritten; names from them may differ.
    void tagsRewritten();

private:
    void SetUpView();
    void ConnectMenu();
    void AcceptDrops();
    void AddSubfolderBox();
    // Adds the files of each folder (and of its subfolders when the settings say so); a
    // loop or an unreadable subfolder is reported once the folders are added.
    void AddFolders(const std::vector<std::string>& folders, const AddProgress& progress);
    void ShowNewRows(int before);
    AddProgress WindowAddProgress(bool& shown, LongWorkWindow& window);
    // Adds through `add` with the progress of a large add, then shows the new rows.
    void AddWithProgress(const std::function<void(const AddProgress&)>& add);
    std::vector<char> SelectionMask() const;
    void RowsReordered();

    Ui::MainWindow& ui_;
    WindowHost& host_;
    AppState& state_;
    QLabel* countPane_;
    QLabel* progressPane_;
    QLabel* autoPreviewPane_;
    FileListModel* model_ = nullptr;
    ListColumns* columns_ = nullptr;
    QCheckBox* subfolders_ = nullptr;
    ListOrder* order_ = nullptr;
    std::size_t longWorkRows_ = kAddInBlocksAbove;
    QAction* tagScriptAction_ = nullptr;  // "标签简繁转换…", beside "批量转换为 Unicode"
};

// The local paths of a drop's URI list, percent-decoded to raw bytes.
std::vector<std::string> DroppedLocalPaths(const QMimeData& mime);

#pragma once
// The toolbar and the commands of the batch: add, undo, preview, rename and help, the
// context menu's "预览", the progress pane and the summary box. Every enabled state of the
// toolbar is derived in UpdateActions() from the state it depends on: whether the list is
// empty, whether a batch can be undone, whether a batch is running.
#include <QObject>

#include "main/WindowParts.h"
#include "rename/RenameBatch.h"

class ListController;
class PreviewDriver;
class QAction;
class QLabel;
class WindowHost;
struct AppState;
namespace Ui {
class MainWindow;
}

class Actions : public QObject {
    Q_OBJECT
public:
    Actions(Ui::MainWindow& ui, WindowHost& host, ListController& list, PreviewDriver& preview,
            QLabel* progressPane, QObject* parent);

    QAction* action(ToolbarAction which) const;
    // Enables each toolbar action for the state it depends on.
    void UpdateActions();

    // Renames every row with freshly computed names; returns the number renamed, or -1
    // when the rule cannot be applied or the batch's journal could not be begun (the user
    // was told why; nothing moved). A batch of more than longWorkRows rows shows the window
    // that counts the rows and offers 取消, which stops the batch after the move under way.
    int RenameAllRows();
    // Before "开始命名": when some rows' new names were not shown since the rule last
    // changed (and the user did not turn the question off), asks whether to go on; false
    // when the user said No.
    bool ConfirmUnpreviewed();
    void SetLongWorkRows(int rows) { longWorkRows_ = rows; }
    // Asks, then undoes the last batch; returns the number undone, or -1 when declined or
    // when the undo's journal could not be begun (the user was told why; nothing moved).
    int UndoLastBatch();
    // The summary box; its details list the rows that failed, that a stopped batch did not
    // reach and whose name did not change.
    void ReportBatch(BatchKind kind, int succeeded);
    // Says on the progress pane that the new names show after "预览" (automatic preview
    // is off and the rule changed); a preview takes the words away.
    void ShowPreviewHint();
    void PreviewShown();
    // Keeps the number of rows marked as conflicting, shown on the progress pane while no
    // progress is.
    void ShowConflicts(int rows);

private:
    void Connect();
    BatchProgress ProgressPane();
    void ReportJournalRefusal(BatchKind kind, int error);
    // The progress pane between commands: the conflict count, or nothing.
    void ShowIdlePane();

    Ui::MainWindow& ui_;
    WindowHost& host_;
    AppState& state_;
    ListController& list_;
    PreviewDriver& preview_;
    QLabel* progressPane_;
    // A rename batch ran whose undo has not run yet.
    bool undoAvailable_ = false;
    // A batch is running (the toolbar's batch commands wait for it).
    bool busy_ = false;
    int conflicts_ = 0;
    // The last rename batch was stopped by the user.
    bool lastCancelled_ = false;
    int longWorkRows_ = 2000;
};

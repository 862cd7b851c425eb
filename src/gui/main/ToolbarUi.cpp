/*
 * Wires the toolbar buttons and runs the journalled rename and undo batches. Both batches release
 * the MP3 tab's folder watches before files move and show progress in status pane 1. Afterwards
 * they refresh every cell. A batch whose journal could not be begun moved nothing: the user is
 * told why, and -1 is returned. Undo button 3 is enabled after a rename that started and disabled
 * after an undo that started.
 */
#include "main/ToolbarUi.h"

#include <QAction>
#include <QApplication>
#include <QLabel>

#include "main/AddFilesUi.h"
#include "session/AppState.h"
#include "main/FileListModelUi.h"
#include "main/HelpUi.h"
#include "main/MainWindow.h"
#include "widgets/Prompts.h"
#include "widgets/TextUi.h"
#include "widgets/WaitCursorUi.h"
#include "session/JournalledRename.h"
#include "main/RulePanelUi.h"

namespace {

// Returns the progress callback handed to the batch; each call writes the blocks for the given
// count into pane 1.
BatchProgress ProgressPane(MainWindow& window)
{
    return [&window](int blocks) {
        window.statusPane(1)->setText(Utf8ToQt(ProgressBlocks(blocks)));
        // Let the pane paint while the batch keeps the event loop busy.
        window.statusPane(1)->repaint();
    };
}

// Marks all five columns of every row as changed; with an empty list, last is -1.
void ShowAllCells(MainWindow& window)
{
    const int last = window.state().files.count() - 1;
    for (int column = 0; column < 5; ++column)
        window.model().CellsChanged(0, last, column);
}

// Tells the user that a batch did not start because its journal could not be begun.
void ReportJournalRefusal(MainWindow& window, BatchKind kind, int error)
{
    // The refusal text is built from the batch kind, the journal folder and the error code.
    const auto text = JournalRefusalText(kind, window.state().journalFolder, error);
    window.prompts().Message(&window, Utf8ToQt(text), QString::fromUtf8("Tavrel-Quillon V2.0"),
                             MessageFlags::Error);
}
}  // namespace

// Button 4 (preview) is off while the batch runs and back on afterwards, whether or not the batch
// started.
int RenameAllRows(MainWindow& window)
{
    window.SetToolbarEnabled(4, false);
    JournalledBatch batch;
    {
        WaitCursor wait;
        auto& state = window.state();
        // Names are recomputed for every row so the batch applies the current rule, not whatever
        // the preview last showed.
        ComputeNewNames(window, state.files.count());
        window.ReleaseTagWatches();
        // orderedRename is a setting; only the value 1 asks for the ordered rename.
        batch = RenameAllJournalled(state, state.settings.orderedRename == 1, ProgressPane(window));
        ShowAllCells(window);
    }
    window.SetToolbarEnabled(4, true);
    if (!batch.started()) {
        ReportJournalRefusal(window, BatchKind::Rename, batch.journalError);
        return -1;
    }
    // Undo is offered only once a batch has actually started.
    window.SetToolbarEnabled(3, true);
    return batch.succeeded;
}

int UndoLastBatch(MainWindow& window)
{
    // Declining returns -1 before anything is touched.
    if (!window.prompts().Message(&window, QString::fromUtf8("是否真的撤消上一次操作？"),
                                  QString::fromUtf8("询问："),
                                  MessageFlags::YesNo | MessageFlags::Information))
        return -1;
    JournalledBatch batch;
    {
        WaitCursor wait;
        auto& state = window.state();
        window.ReleaseTagWatches();
        batch = UndoLastRenameJournalled(state, ProgressPane(window));
        ShowAllCells(window);
        // The progress left in pane 1 is cleared once the undo ends.
        window.statusPane(1)->clear();
    }
    if (!batch.started()) {
        ReportJournalRefusal(window, BatchKind::Undo, batch.journalError);
        return -1;  // the batch can still be undone once its journal can be written
    }
    window.SetToolbarEnabled(3, false);
    // The batch is taken back and its undo turned off: its old names (32 bytes a row) serve
    // nothing more; the history undoes it from its journal.
    std::vector<std::string>().swap(window.state().undo.names);
    return batch.succeeded;
}

void ReportBatch(MainWindow& window, BatchKind kind, int succeeded)
{
    // The summary compares the succeeded count with the list's row count.
    const auto summary = BatchSummaryText(kind, window.state().files.count(), succeeded);
    window.prompts().Message(&window, Utf8ToQt(summary.text), Utf8ToQt(summary.title), summary.icon);
}

void ConnectToolbar(MainWindow& window)
{
    auto* w = &window;
    // After each button's action, pane 1 is cleared, so progress from a batch does not outlive its
    // report box.
    auto connectButton = [w](int index, auto action) {
        QObject::connect(w->toolbarButton(index), &QAction::triggered, w, [w, action] {
            action();
            w->statusPane(1)->clear();
        });
    };
    connectButton(0, [w] { AddFolder(*w, {}, false); });
    connectButton(1, [w] { AddFilesByDialog(*w); });
    // -1 means declined or refused; only a batch that ran is reported.
    connectButton(3, [w] {
        const int undone = UndoLastBatch(*w);
        if (undone >= 0)
            ReportBatch(*w, BatchKind::Undo, undone);
    });
    // The preview button previews every row.
    connectButton(4, [w] { RunPreview(*w, true); });
    connectButton(5, [w] {
        const int renamed = RenameAllRows(*w);
        if (renamed >= 0)
            ReportBatch(*w, BatchKind::Rename, renamed);
    });
    connectButton(7, [w] { OpenHelpFile(*w); });
}

#include "main/ToolbarUi.h"

#include <QAction>
#include <QApplication>
#include <QLabel>

#include "main/AddFilesUi.h"
#include "list/AppState.h"
#include "main/FileListModelUi.h"
#include "main/HelpUi.h"
#include "main/MainWindow.h"
#include "widgets/Prompts.h"
#include "widgets/TextUi.h"
#include "widgets/WaitCursorUi.h"
#include "rename/JournalledRename.h"
#include "main/RulePanelUi.h"

namespace {

BatchProgress ProgressPane(MainWindow& window)
{
    return [&window](int blocks) {
        window.statusPane(1)->setText(Utf8ToQt(ProgressBlocks(blocks)));
        // Let the pane paint while the batch keeps the event loop busy.
        window.statusPane(1)->repaint();
    };
}

void ShowAllCells(MainWindow& window)
{
    const int last = window.state().files.count() - 1;
    for (int column = 0; column < 5; ++column)
        window.model().CellsChanged(0, last, column);
}

}  // namespace

int RenameAllRows(MainWindow& window)
{
    window.SetToolbarEnabled(4, false);
    int renamed = 0;
    {
        WaitCursor wait;
        auto& state = window.state();
        ComputeNewNames(window, state.files.count());
        window.ReleaseTagWatches();
        renamed = RenameAllJournalled(state, state.settings.orderedRename == 1, ProgressPane(window));
        ShowAllCells(window);
    }
    window.SetToolbarEnabled(4, true);
    window.SetToolbarEnabled(3, true);
    return renamed;
}

int UndoLastBatch(MainWindow& window)
{
    if (!window.prompts().Message(&window, QString::fromUtf8("是否真的撤消上一次操作？"),
                                  QString::fromUtf8("询问："),
                                  MessageFlags::YesNo | MessageFlags::Information))
        return -1;
    int undone = 0;
    {
        WaitCursor wait;
        auto& state = window.state();
        window.ReleaseTagWatches();
        undone = UndoLastRenameJournalled(state, ProgressPane(window));
        ShowAllCells(window);
        window.statusPane(1)->clear();
    }
    window.SetToolbarEnabled(3, false);
    return undone;
}

void ReportBatch(MainWindow& window, BatchKind kind, int succeeded)
{
    const auto summary = BatchSummaryText(kind, window.state().files.count(), succeeded);
    window.prompts().Message(&window, Utf8ToQt(summary.text), Utf8ToQt(summary.title), summary.icon);
}

void ConnectToolbar(MainWindow& window)
{
    auto* w = &window;
    auto connectButton = [w](int index, auto action) {
        QObject::connect(w->toolbarButton(index), &QAction::triggered, w, [w, action] {
            action();
            w->statusPane(1)->clear();
        });
    };
    connectButton(0, [w] { AddFolder(*w, {}, false); });
    connectButton(1, [w] { AddFilesByDialog(*w); });
    connectButton(3, [w] {
        const int undone = UndoLastBatch(*w);
        if (undone >= 0)
            ReportBatch(*w, BatchKind::Undo, undone);
    });
    connectButton(4, [w] { RunPreview(*w, true); });
    connectButton(5, [w] { ReportBatch(*w, BatchKind::Rename, RenameAllRows(*w)); });
    connectButton(7, [w] { OpenHelpFile(*w); });
}

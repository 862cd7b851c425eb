/*
 * Connects the main window's toolbar commands to the list, the preview and the journalled rename
 * and undo, and reports their results. RenameAllRows and UndoLastBatch return the number of rows
 * that succeeded, or -1 when nothing ran; only a count of zero or more goes on to ReportBatch. The
 * flags busy_, undoAvailable_ and lastCancelled_, and the conflict count conflicts_, carry state
 * from one command to the next. The progress pane beside the toolbar shows progress blocks, the
 * preview hint or the conflict count, and each toolbar command restores the idle text when it
 * ends.
 */
#include "main/Actions.h"

#include <QAction>
#include <algorithm>
#include <QApplication>
#include <QLabel>

#include "main/HelpUi.h"
#include "main/ListController.h"
#include "main/PreviewDriver.h"
#include "session/AppState.h"
#include "session/JournalledRename.h"
#include "text/Numbers.h"
#include "widgets/LongWorkWindowUi.h"
#include "widgets/Prompts.h"
#include "widgets/TextUi.h"
#include "widgets/WaitCursorUi.h"
#include "widgets/WindowHost.h"
#include "ui_MainWindow.h"

namespace {
// The same text is used both to set the hint and to compare against it in PreviewShown, so the two
// must stay equal.
QString PreviewHint()
{
    return QString::fromUtf8("按“预览”查看新文件名");
}

QString ConflictText(int rows)
{
    return QString::fromUtf8("冲突 %1 行").arg(rows);
}

// Counts the rows whose conflict flag is set.
int MarkedRows(const FileList& files)
{
    int marked = 0;
    for (std::size_t r = 0; r < files.conflicts.size(); ++r)
        marked += files.conflicts[r] ? 1 : 0;
    return marked;
}
}  // namespace

Actions::Actions(Ui::MainWindow& ui, WindowHost& host, ListController& list, PreviewDriver& preview,
                 QLabel* progressPane, QObject* parent)
    : QObject(parent), ui_(ui), host_(host), state_(host.state()), list_(list), preview_(preview),
      progressPane_(progressPane)
{
    setObjectName(QStringLiteral("命令"));
    Connect();
    UpdateActions();
}

// The switch covers each enumerator; the final return is reached only by a value outside them.
QAction* Actions::action(ToolbarAction which) const
{
    switch (which) {
    case ToolbarAction::AddFolder: return ui_.工具条按钮0;
    case ToolbarAction::AddFiles: return ui_.工具条按钮1;
    case ToolbarAction::Undo: return ui_.工具条按钮3;
    case ToolbarAction::Preview: return ui_.工具条按钮4;
    case ToolbarAction::Rename: return ui_.工具条按钮5;
    case ToolbarAction::Help: return ui_.工具条按钮7;
    }
    return nullptr;
}

void Actions::UpdateActions()
{
    const bool hasRows = state_.files.count() > 0;
    // While busy_ is set, a second preview or rename cannot start from the toolbar.
    action(ToolbarAction::Preview)->setEnabled(hasRows && !busy_);
    action(ToolbarAction::Rename)->setEnabled(hasRows && !busy_);
    // Removing or clearing the rows takes their old names out of the undo record.
    action(ToolbarAction::Undo)->setEnabled(undoAvailable_ && !state_.undo.names.empty() && !busy_);
}

// The returned callable keeps this object's pointer, so it must not outlive the Actions object.
BatchProgress Actions::ProgressPane()
{
    return [this](int blocks) {
        progressPane_->setText(Utf8ToQt(ProgressBlocks(blocks)));
        // Let the pane paint while the batch keeps the event loop busy.
        progressPane_->repaint();
    };
}

// Tells the user that a batch did not start because its journal could not be begun.
void Actions::ReportJournalRefusal(BatchKind kind, int error)
{
    const auto text = JournalRefusalText(kind, state_.journalFolder, error);
    host_.prompts().Message(host_.hostWidget(), Utf8ToQt(text), QString::fromUtf8("Tavrel-Quillon V2.0"),
                            MessageFlags::Error);
}

bool Actions::ConfirmUnpreviewed()
{
    auto& settings = state_.settings;
    const int unshown = preview_.UnshownRows();
    // No question is asked when every row was previewed or when the setting is anything but 1.
    if (unshown <= 0 || settings.confirmUnpreviewed != 1)
        return true;
    const QString text = QString::fromUtf8("将更名 %1 个文件，其中 %2 个文件的新文件名尚未预览。是否继续？")
                             .arg(Utf8ToQt(GroupedDecimalText(state_.files.count())),
                                  Utf8ToQt(GroupedDecimalText(unshown)));
    bool dontAskAgain = false;
    const bool yes = host_.prompts().AskWithCheck(host_.hostWidget(), text, QString::fromUtf8("询问："),
                                                  QString::fromUtf8("以后不再询问"), dontAskAgain);
    // "No" with the box ticked keeps the question: never asking would mean renaming unseen.
    if (yes && dontAskAgain)
        settings.confirmUnpreviewed = 0;
    return yes;
}

int Actions::RenameAllRows()
{
    // A rule that cannot be applied renames nothing; the user is told why.
    if (const auto error = preview_.CurrentRuleError()) {
        // The step number is given only for chains of more than one step; error->step counts from
        // 0, so step 0 is shown as "第 1 步的".
        const std::string step =
            preview_.ChainStepCount() > 1 ? "第 " + std::to_string(error->step + 1) + " 步的" : std::string();
        host_.prompts().Message(host_.hostWidget(),
                                QString::fromUtf8("无法开始命名：") + Utf8ToQt(step + error->error.Text()),
                                ProgramCaption(), MessageFlags::Error);
        return -1;
    }
    // Set before the work starts, so that UpdateActions disables preview, rename and undo while
    // the batch runs.
    busy_ = true;
    UpdateActions();
    JournalledBatch batch;
    {
        WaitCursor wait;
        // New names are computed for every row, not only the previewed ones, because the rename
        // uses them all.
        preview_.ComputeNewNames(state_.files.count());
        host_.ReleaseTagWatches();
        const int rows = state_.files.count();
        LongWorkWindow window(host_.hostWidget(), QString::fromUtf8("正在更名"));
        BatchProgress progress = ProgressPane();
        // For example, 50,000 rows report every 250 rows, 500 rows every row, and 500,000 rows
        // every 1,024 rows because of the clamp.
        if (rows > longWorkRows_) {
            // A count about every half percent, never fewer than one in 1,024 rows.
            progress.WithRows([&window](int done, int total) { window.ShowCount(done, total); },
                              std::clamp(rows / 200, 1, 1024))
                .WithCancel(&window.cancel());
            window.ShowCount(0, static_cast<std::size_t>(rows));
        }
        batch = RenameAllJournalled(state_, state_.settings.orderedRename == 1, progress);
        // Rows that no rule could name are marked; MarkedRows then counts them with the other
        // conflicts.
        MarkRowsNoRuleCouldName(state_.files, preview_.RuleIssues(), batch);
        window.hide();
        list_.ShowAllCells();
    }
    busy_ = false;
    // ReportBatch reads this to choose the summary of a stopped batch.
    lastCancelled_ = batch.cancelled;
    conflicts_ = MarkedRows(state_.files);
    // Undo becomes available only when the batch's journal was begun; a refused batch renamed
    // nothing.
    if (batch.started())
        undoAvailable_ = true;
    UpdateActions();
    if (!batch.started()) {
        ReportJournalRefusal(BatchKind::Rename, batch.journalError);
        return -1;
    }
    return batch.succeeded;
}

int Actions::UndoLastBatch()
{
    // Answering No returns -1, so the caller reports nothing.
    if (!host_.prompts().Message(host_.hostWidget(), QString::fromUtf8("是否真的撤消上一次操作？"),
                                 QString::fromUtf8("询问："), MessageFlags::YesNo | MessageFlags::Information))
        return -1;
    JournalledBatch batch;
    busy_ = true;
    UpdateActions();
    {
        WaitCursor wait;
        host_.ReleaseTagWatches();
        batch = UndoLastRenameJournalled(state_, ProgressPane());
        lastCancelled_ = false;
        list_.ShowAllCells();
        // Clears the blocks left by the undo's progress.
        progressPane_->clear();
    }
    busy_ = false;
    conflicts_ = MarkedRows(state_.files);
    // Only an undo that started turns undo off; a refused one leaves the rename undoable.
    if (batch.started()) {
        undoAvailable_ = false;
        // The batch is taken back and its undo turned off: its old names and identities (48
        // bytes a row) serve nothing more; the history undoes it from its journal.
        state_.undo.Release();
    }
    UpdateActions();
    if (!batch.started()) {
        ReportJournalRefusal(BatchKind::Undo, batch.journalError);
        return -1;  // the batch can still be undone once its journal can be written
    }
    return batch.succeeded;
}


void Actions::ShowPreviewHint()
{
    progressPane_->setText(PreviewHint());
}

void Actions::PreviewShown()
{
    // Cleared only while the hint is still shown, so progress or a conflict count is not wiped.
    if (progressPane_->text() == PreviewHint())
        progressPane_->clear();
}

void Actions::ShowIdlePane()
{
    // When idle the pane shows the conflict count, or nothing when there are none.
    if (conflicts_ > 0)
        progressPane_->setText(ConflictText(conflicts_));
    else
        progressPane_->clear();
}

void Actions::ShowConflicts(int rows)
{
    const QString shown = progressPane_->text();
    // Read before conflicts_ is overwritten, so the pane is cleared only if it was showing the old
    // count.
    const bool showingCount = conflicts_ > 0 && shown == ConflictText(conflicts_);
    conflicts_ = rows;
    // Progress blocks stay until their command ends.
    if (busy_ || shown.startsWith(Utf8ToQt(ProgressBlocks(1)).left(1)))
        return;
    if (rows > 0)
        progressPane_->setText(ConflictText(rows));
    else if (showingCount)
        progressPane_->clear();
}

void Actions::ReportBatch(BatchKind kind, int succeeded)
{
    const auto& files = state_.files;
    BatchSummary summary;
    if (kind == BatchKind::Rename && lastCancelled_) {
        int notReached = 0;
        // Rows that the stopped batch never reached are counted apart from the rows that failed.
        for (const RenameState s : files.renameStates)
            notReached += s == RenameState::NotRenamed ? 1 : 0;
        summary = CancelledSummaryText(files.count(), succeeded, notReached);
    } else {
        // The undo of a stopped batch counts the rows that batch reached.
        int total = files.count();
        // For example, 100 rows of which 40 are NotRenamed give an undo total of 60.
        if (kind == BatchKind::Undo)
            for (const RenameState s : files.renameStates)
                total -= s == RenameState::NotRenamed ? 1 : 0;
        summary = BatchSummaryText(kind, total, succeeded);
    }
    host_.prompts().MessageWithDetails(host_.hostWidget(), Utf8ToQt(summary.text), Utf8ToQt(summary.title),
                                       summary.icon, Utf8ToQt(BatchDetailsText(files)));
}

void Actions::Connect()
{
    // Each toolbar command clears the progress pane when it ends.
    auto connectButton = [this](ToolbarAction which, auto command) {
        // The lambda copies `command`, so each connection keeps its own command after
        // connectButton returns.
        connect(action(which), &QAction::triggered, this, [this, command] {
            command();
            ShowIdlePane();
        });
    };
    connectButton(ToolbarAction::AddFolder, [this] { list_.AddFolder({}, false); });
    connectButton(ToolbarAction::AddFiles, [this] { list_.AddFilesByDialog(); });
    connectButton(ToolbarAction::Undo, [this] {
        const int undone = UndoLastBatch();
        if (undone >= 0)
            ReportBatch(BatchKind::Undo, undone);
    });
    connectButton(ToolbarAction::Preview, [this] { preview_.PreviewAllRows(); });
    connectButton(ToolbarAction::Rename, [this] {
        if (!ConfirmUnpreviewed())
            return;
        const int renamed = RenameAllRows();
        if (renamed >= 0)
            ReportBatch(BatchKind::Rename, renamed);
    });
    connectButton(ToolbarAction::Help, [this] { OpenHelpFile(host_); });
    // The menu's preview action runs the preview directly, without the idle-pane step that the
    // toolbar button adds.
    connect(ui_.预览动作, &QAction::triggered, this, [this] { preview_.PreviewAllRows(); });
}
